/*
 * Checks which download addresses URLVerifier accepts and which candidate of a list it settles on.
 * The transport test calls the static Verify on one address at a time and reads the log, while the
 * other runs whole objects through Start, IsDone and URL, where an empty URL means nothing was
 * chosen.
 */
#include "content/downloads/URLVerifier.h"

#include <chrono>
#include <thread>

#include "tests/support/TestEngine.h"

namespace {

class URLVerifierTest : public ArboTest::TestEngine {
 protected:
  // The worker makes no request: it ends at once; wait for it in real time.
  static std::string Chosen(std::vector<std::string> group) {
    URLVerifier v(std::move(group));
    v.Start();
    // Gives up after 5000 sleeps of at least 1 ms, so a worker that hangs fails the next check
    // instead of blocking the run.
    for (int i = 0; i < 5000 && !v.IsDone(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(v.IsDone());
    return v.URL();
  }
};

// Content comes over https, or over plain http only from this machine.
TEST_F(URLVerifierTest, TheTransportRule) {
  const struct {
    const char* url;
    bool accepted;
  } cases[] = {
      {"https://cdn.example.com/game/", true},
      {"HTTPS://cdn.example.com", true},
      {"http://127.0.0.1:8080/game/", true},
      {"http://localhost/game/", true},
      {"http://LOCALHOST:1/", true},
      {"http://[::1]:9000/", true},
      {"http://cdn.example.com/game/", false},
      {"http://127.0.0.1.example.com/", false},
      {"http://127.0.0.1@example.com/", false},
      {"http://example.com/127.0.0.1/", false},
      {"http://localhost\\@example.com/", false},
      {"ftp://127.0.0.1/", false},
      {"file:///data/game/", false},
      {"/data/game/", false},
      {"https://", false},
      {"https://cdn.example.com/a b", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(URLVerifier::Verify(c.url), c.accepted) << c.url;
  EXPECT_TRUE(LogContains("URLVerifier: refused \"http://cdn.example.com/game/\" (plain http to cdn.example.com)"));
  EXPECT_TRUE(LogContains("content downloads need https, or http from a loopback host (127.0.0.1, localhost, ::1)"));
}

TEST_F(URLVerifierTest, PicksTheFirstCandidateThatPasses) {
  EXPECT_EQ(Chosen({"https://a.example/", "https://b.example/"}), "https://a.example/");
  // List order decides, not the scheme: the loopback address wins although an https one follows.
  EXPECT_EQ(Chosen({"http://plain.example/", "http://127.0.0.1:5/", "https://b.example/"}), "http://127.0.0.1:5/");
  EXPECT_EQ(Chosen({"http://plain.example/"}), "");

  URLVerifier empty({});
  empty.Start();
  // No polling here: with no candidates, Start itself must leave it done.
  EXPECT_TRUE(empty.IsDone());
  EXPECT_EQ(empty.URL(), "");

  URLVerifier aborted({"https://a.example/"});
  aborted.Start();
  aborted.Abort();
  EXPECT_TRUE(aborted.IsDone());
  // This address would pass, so only Abort explains the empty result.
  EXPECT_EQ(aborted.URL(), "");
}

}  // namespace
