#include <gtest/gtest.h>

#include <string>

#include "engine/net/UrlTrust.h"

namespace {

TEST(UrlTrustTest, OnlyHttpsOrPlainHttpFromThisMachineIsTrusted) {
  struct Case {
    const char* url;
    bool trusted;
  };
  const Case cases[] = {
      {"https://summary.arbo.example/summary?p=android", true},
      {"HTTPS://cdn.example/game/", true},
      {"http://127.0.0.1:8080/summary", true},
      {"http://localhost/game/demogame/1/AssetBundle/", true},
      {"http://LOCALHOST:1/x", true},
      {"http://[::1]:9/x", true},
      {"http://summary.arbo.example/summary", false},
      {"http://10.0.0.1/summary", false},
      {"http://127.0.0.2/x", false},
      // The host a client would connect to is the one judged, not text before an "@".
      {"http://127.0.0.1@evil.example/x", false},
      {"http://127.0.0.1:80@evil.example/x", false},
      {"http://localhost.evil.example/x", false},
      {"ftp://127.0.0.1/x", false},
      {"file:///etc/passwd", false},
      {"//127.0.0.1/x", false},
      {"127.0.0.1/x", false},
      {"", false},
      {"http://127.0.0.1/a b", false},
      {"http://127.0.0.1/a\nb", false},
      {"http://127.0.0.1\\@evil.example/", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Engine::UrlTrust::IsTrusted(c.url), c.trusted) << c.url << ": " << Engine::UrlTrust::Check(c.url);
    if (!c.trusted) {
      // A refusal has to come with its reason.
      EXPECT_FALSE(Engine::UrlTrust::Check(c.url).empty()) << c.url;
    }
  }
}

}  // namespace
