#include "updater/HttpUrl.h"

#include <gtest/gtest.h>

#include "updater/HttpException.h"

namespace vexmoor {
namespace {

TEST(HttpUrl, SplitsTheParts) {
  THttpUrl url = SplitHttpUrl("http://host.example/dir/list.cgi");
  EXPECT_EQ(url.host, "host.example");
  EXPECT_EQ(url.port, 80);
  EXPECT_EQ(url.path, "/dir/list.cgi");

  url = SplitHttpUrl("HTTP://user:secret@Host:8080");
  EXPECT_EQ(url.user, "user");
  EXPECT_EQ(url.password, "secret");
  EXPECT_EQ(url.host, "Host");
  EXPECT_EQ(url.port, 8080);
  EXPECT_EQ(url.path, "/");

  EXPECT_EQ(SplitHttpUrl("host/a?b=/c").path, "/a?b=/c");
  EXPECT_EQ(SplitHttpUrl("http://h?x=1").path, "/?x=1");
  EXPECT_EQ(SplitHttpUrl("http://h/page#part").path, "/page");
  url = SplitHttpUrl("http://[::1]:81/p");
  EXPECT_EQ(url.host, "::1");
  EXPECT_EQ(url.port, 81);
}

TEST(HttpUrl, HttpsHasItsOwnDefaultPort) {
  THttpUrl url = SplitHttpUrl("HTTPS://host.example/update/");
  EXPECT_EQ(url.scheme, "https");
  EXPECT_EQ(url.port, 443);
  EXPECT_EQ(url.path, "/update/");
  EXPECT_EQ(HttpUrlText(url), "https://host.example/update/");
  url = SplitHttpUrl("https://host.example:8443");
  EXPECT_EQ(url.port, 8443);
  EXPECT_EQ(HttpUrlText(url), "https://host.example:8443/");
  EXPECT_EQ(HttpUrlText(SplitHttpUrl("http://h:443/")), "http://h:443/");
}

TEST(HttpUrl, EncodesBytesThatWouldBreakTheRequestLine) {
  EXPECT_EQ(SplitHttpUrl("http://h/my dat.qdat").path, "/my%20dat.qdat");
  EXPECT_EQ(SplitHttpUrl("http://h/a\r\nX: y").path, "/a%0D%0AX:%20y");
  EXPECT_EQ(SplitHttpUrl("http://h/\xE9t\xE9").path, "/%E9t%E9");
}

TEST(HttpUrl, RefusesWhatItCannotRequest) {
  for (const char* bad : {"http://", "http:///path", "http://:80/", "http://h:0/",
                          "http://h:65536/", "http://h:8x/", "http://[::1/", "ftp://h/",
                          "https:///", "HTTPS://h:0/", "http://a\r\nX: y/", "http://a b/"}) {
    EXPECT_THROW(SplitHttpUrl(bad), EHttpException) << bad;
  }
}

TEST(HttpUrl, RequestBytesCarryTheHostWithoutPort) {
  EXPECT_EQ(BuildHttpRequest(SplitHttpUrl("http://upd.example:8080/dir/list.cgi")),
            "GET /dir/list.cgi HTTP/1.0\r\n"
            "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"
            "User-Agent: Mozilla/4.0 (compatible; ICS)\r\n"
            "Host: upd.example\r\n"
            "Pragma: no-cache\r\n"
            "\r\n");
  EXPECT_NE(BuildHttpRequest(SplitHttpUrl("http://[::1]:81/")).find("\r\nHost: [::1]\r\n"),
            std::string::npos);
}

TEST(HttpUrl, ResolvesTheThreeLocationForms) {
  const THttpUrl current = SplitHttpUrl("http://h:81/dir/list.cgi?from=/x/y");
  THttpUrl next = ResolveLocation(current, "/other?q");
  EXPECT_EQ(next.host, "h");
  EXPECT_EQ(next.port, 81);
  EXPECT_EQ(next.path, "/other?q");

  next = ResolveLocation(current, "Http://mirror.example/update/");
  EXPECT_EQ(next.host, "mirror.example");
  EXPECT_EQ(next.port, 80);
  EXPECT_EQ(next.path, "/update/");

  next = ResolveLocation(current, "files/a b.qdat");
  EXPECT_EQ(next.host, "h");
  EXPECT_EQ(next.port, 81);
  EXPECT_EQ(next.path, "/dir/files/a%20b.qdat");

  EXPECT_EQ(ResolveLocation(SplitHttpUrl("http://h/a:b"), "c").path, "/a:c");
  EXPECT_EQ(ResolveLocation(SplitHttpUrl("http://h"), "c").path, "/c");
}

TEST(HttpUrl, TextForMessagesLeavesOutCredentialsAndThePort80) {
  EXPECT_EQ(HttpUrlText(SplitHttpUrl("http://user:secret@host/a b?q=1#top")),
            "http://host/a%20b?q=1");
  EXPECT_EQ(HttpUrlText(SplitHttpUrl("HTTP://[::1]:8080")), "http://[::1]:8080/");
}

TEST(HttpUrl, RedirectsMayGoUpToHttpsButNeverDownToHttp) {
  THttpUrl next = ResolveLocation(SplitHttpUrl("http://h/a"), "HTTPS://h/secure");
  EXPECT_EQ(next.scheme, "https");
  EXPECT_EQ(next.port, 443);
  EXPECT_EQ(next.path, "/secure");
  // Relative and rooted locations keep the secure scheme.
  const THttpUrl secure = SplitHttpUrl("https://h:8443/dir/a");
  EXPECT_EQ(ResolveLocation(secure, "/b").scheme, "https");
  EXPECT_EQ(ResolveLocation(secure, "b").port, 8443);
  EXPECT_EQ(ResolveLocation(secure, "https://m/x").host, "m");
  try {
    ResolveLocation(secure, "http://h/dir/a");
    FAIL() << "followed a redirect down to http";
  } catch (const EHttpException& error) {
    EXPECT_STREQ(error.what(),
                 "Refused a redirect from the secure address https://h:8443/dir/a to the plain "
                 "http address http://h/dir/a");
  }
  EXPECT_THROW(ResolveLocation(SplitHttpUrl("http://h/"), "ftp://h/file"), EHttpException);
}

}  // namespace
}  // namespace vexmoor
