/*
 * Starts the debug console's web server inside a test runtime and talks to it over HTTP. Texts
 * posted to /run wait until the main thread takes them in a frame step, so tests post from a
 * worker thread and step the runtime meanwhile, or hold the steps back on purpose. An accepted
 * request carries a token that is new with each start and is read from the log; a post needs a
 * console header as well. The runner callbacks record the texts they get, which shows what ran and
 * what was refused.
 */
#include "engine/core/Format.h"
#include "engine/console/DebugConsole.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "tests/support/StepUntil.h"
#include "tests/support/TestEngine.h"

namespace {

using Engine::DebugConsole;

// Holds copies of what the tests look at in an answer, so it can leave a worker thread after the
// client is gone.
struct Reply {
  int status = 0;  // 0: no answer (connection failed)
  std::string body;
  std::string contentType;
};

// A failed connection has no response to read and gives the default Reply. Tests take its status 0
// as the sign that nothing listens on a port.
Reply From(const httplib::Result& r) {
  if (!r) return {};
  return {r->status, r->body, r->get_header_value("Content-Type")};
}

class DebugConsoleTest : public ArboTest::TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    // The first callback serves the runner "main", the second "other". The last argument is the
    // key a command line must begin with when the request names no runner.
    DebugConsole::RegisterLuaRunners(
        [this](const std::string& text) {
          mainTexts.push_back(text);
          // Once false it stays false, so a single call from another thread is still seen at the
          // end of the test.
          onMainThread = onMainThread && Engine::Runtime::Get().IsMainThread();
          return std::string("DONE");
        },
        [this](const std::string& text) {
          otherTexts.push_back(text);
          return std::string("DONE");
        },
        "LUA:");
  }

  // Port 0 lets the system pick a free port, and port() then tells the real one. A failed
  // assertion here leaves only this helper; the test that called it goes on.
  void StartOnFreePort(bool logCallback = true) {
    ASSERT_TRUE(DebugConsole::StartServer(0, logCallback));
    ASSERT_GT(DebugConsole::port(), 0);
  }

  httplib::Client Client() const {
    httplib::Client c("127.0.0.1", DebugConsole::port());
    c.set_read_timeout(std::chrono::seconds(60));
    return c;
  }

  // The token of the newest start, as its log line shows it.
  std::string Token() const {
    const std::string mark = " with token ";
    std::string token;
    // Goes through all the lines without stopping, so a later start replaces an earlier one's
    // token. The result is empty if no start has been logged.
    for (const std::string& line : LogOf(Engine::LogLevel::Info))
      if (line.rfind("DebugConsole: listening on", 0) == 0 && line.find(mark) != std::string::npos)
        token = line.substr(line.find(mark) + mark.size(), 32);
    return token;
  }
  httplib::Headers WithToken(httplib::Headers headers) const {
    // emplace adds an entry and does not replace one, so a test that sends its own token must not
    // come through here.
    headers.emplace("X-Console-Token", Token());
    return headers;
  }

  // Blocks the main thread, so no frame steps until the answer is there. That suits pages the
  // server answers by itself; a text for /run would stay untaken.
  Reply Get(const std::string& path, const httplib::Headers& headers = {}) {
    return From(Client().Get(path, WithToken(headers)));
  }

  // Posts on a worker while the main thread steps frames, as the runner does.
  Reply RunText(const std::string& query, const std::string& body,
                httplib::Headers headers = {{"X-Console-Request", "1"}}, bool withToken = true) {
    if (withToken) headers = WithToken(headers);
    int port = DebugConsole::port();
    // The worker gets copies of the port, headers and text. The token is looked up before it
    // starts, so the log is not read from the worker.
    auto reply = std::async(std::launch::async, [=] {
      httplib::Client c("127.0.0.1", port);
      c.set_read_timeout(std::chrono::seconds(60));
      return From(c.Post(("/run" + query).c_str(), headers, body, "text/plain"));
    });
    // Asks the future with a wait of zero, so the main thread never blocks between frames. The
    // text runs inside one of these steps, and without them the request would only wait.
    EXPECT_TRUE(ArboTest::StepUntil(*mRuntime, [&] {
      return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }));
    return reply.get();
  }

  // Polls from the main thread without stepping a frame, so a text it has counted cannot run
  // before the caller acts. Gives up with false after 20 s.
  static bool WaitForWaitingTexts(int count) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (DebugConsole::waitingCount() != count) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // Local address (hex, as the kernel lists it) of the socket listening on `port`.
  static std::string ListeningAddress(int port) {
    // The kernel's table of TCP sockets, which only Linux offers in this form. Where it cannot be
    // read the result is empty, and the address checks fail.
    std::ifstream in("/proc/net/tcp");
    std::string line;
    char portHex[8];
    // The table writes ports as four upper-case hex digits after a colon, so 8080 is ":1F90".
    // Colon, digits and end mark take 6 of the 8 bytes.
    std::snprintf(portHex, sizeof portHex, ":%04X", port);
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      // State 0A marks a listening socket. It keeps out connections that use the same local port,
      // and the table's heading line as well.
      if (state == "0A" && local.size() > 5 && local.substr(local.size() - 5) == portHex)
        return local.substr(0, local.size() - 5);
    }
    return "";
  }

  // The texts each runner got, in order. Tests with several cases clear what they compare before
  // each one.
  std::vector<std::string> mainTexts, otherTexts;
  bool onMainThread = true;
};

TEST_F(DebugConsoleTest, ServesItsPageWhileRunningAndNothingAfterStop) {
  EXPECT_FALSE(DebugConsole::IsRunning());
  StartOnFreePort();
  EXPECT_TRUE(DebugConsole::IsRunning());
  // Kept in a local, because port() gives 0 after the stop and the test still has to try the old
  // port.
  int port = DebugConsole::port();
  EXPECT_TRUE(LogContains("DebugConsole: listening on 127.0.0.1 port " + Engine::Format::Int(port)));

  Reply page = Get("/");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
  EXPECT_NE(page.body.find("<textarea"), std::string::npos);
  EXPECT_NE(page.body.find("/log?after="), std::string::npos);
  // The page shows its token and sends it with what it asks.
  EXPECT_NE(page.body.find("Console token: " + Token()), std::string::npos);
  EXPECT_NE(page.body.find("\"X-Console-Token\": token"), std::string::npos);
  EXPECT_EQ(Get("/nothing").status, 404);

  // The same start again changes nothing.
  EXPECT_TRUE(DebugConsole::StartServer(0, true));
  EXPECT_EQ(DebugConsole::port(), port);

  DebugConsole::StopServer();
  EXPECT_FALSE(DebugConsole::IsRunning());
  EXPECT_EQ(DebugConsole::port(), 0);
  EXPECT_EQ(From(httplib::Client("127.0.0.1", port).Get("/")).status, 0);
  DebugConsole::StopServer();  // stopping twice is harmless
}

TEST_F(DebugConsoleTest, ListensOnLoopbackUnlessASettingNamesAnotherAddress) {
  EXPECT_EQ(DebugConsole::listenAddress(), "127.0.0.1");
  StartOnFreePort();
  EXPECT_EQ(ListeningAddress(DebugConsole::port()), "0100007F");
  DebugConsole::StopServer();

  // An empty address is refused and the earlier one stays in force.
  DebugConsole::SetListenAddress("");
  EXPECT_TRUE(LogContains("DebugConsole.SetListenAddress: refused an empty address"));
  EXPECT_EQ(DebugConsole::listenAddress(), "127.0.0.1");

  // Set while the console is stopped, so the next start uses it. This address means all IPv4
  // interfaces and shows as eight zeros in the table.
  DebugConsole::SetListenAddress("0.0.0.0");
  StartOnFreePort();
  EXPECT_EQ(ListeningAddress(DebugConsole::port()), "00000000");
}

TEST_F(DebugConsoleTest, StartFailuresAreLoggedAndLeaveItOff) {
  // Holds its port until the end of the test, so the console's own attempt to take the same one
  // must fail.
  httplib::Server other;
  int taken = other.bind_to_any_port("127.0.0.1");
  ASSERT_GT(taken, 0);
  EXPECT_FALSE(DebugConsole::StartServer(taken, true));
  EXPECT_TRUE(LogContains("DebugConsole.StartServer: cannot listen on 127.0.0.1 port " + Engine::Format::Int(taken)));
  // Beyond the 16-bit range, so it is turned down with a message of its own instead of being cut
  // to another port number.
  EXPECT_FALSE(DebugConsole::StartServer(70000, true));
  EXPECT_TRUE(LogContains("DebugConsole.StartServer: port 70000 is not one of 0 to 65535"));
  EXPECT_FALSE(DebugConsole::IsRunning());
}

TEST_F(DebugConsoleTest, LogCallbackFeedsThePageFromItsStart) {
  // Must not reach the page: the count of three below is the start line, the warning and the
  // error.
  Engine::Log::Info("before the start");
  StartOnFreePort(true);
  Engine::Log::Warning("a warning");
  // The byte 0xFF never occurs in valid UTF-8, which JSON needs. The page gets the replacement
  // character in its place, the bytes EF BF BD.
  Engine::Log::Error(std::string("bad \xff byte"));

  auto log = nlohmann::json::parse(Get("/log?after=0").body);
  EXPECT_TRUE(log["logging"].get<bool>());
  std::vector<std::string> lines;
  for (auto& e : log["entries"]) lines.push_back(e["level"].get<std::string>() + " " + e["message"].get<std::string>());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("Info DebugConsole: listening on", 0), 0u);
  EXPECT_EQ(lines[1], "Warning a warning");
  EXPECT_EQ(lines[2], "Error bad \xEF\xBF\xBD byte");

  // The number to send back as "after": the server then returns only entries with a higher one, so
  // the next request brings just the one new line.
  uint64_t last = log["last"].get<uint64_t>();
  EXPECT_EQ(log["entries"].back()["seq"].get<uint64_t>(), last);
  Engine::Log::Info("newer");
  auto newer = nlohmann::json::parse(Get("/log?after=" + Engine::Format::Int(last)).body);
  ASSERT_EQ(newer["entries"].size(), 1u);
  EXPECT_EQ(newer["entries"][0]["message"], "newer");
  // A bad "after" reads as the beginning.
  EXPECT_EQ(nlohmann::json::parse(Get("/log?after=x").body)["entries"].size(), 4u);
}

TEST_F(DebugConsoleTest, WithoutTheLogCallbackThePageShowsNoLog) {
  // The server runs and answers /log as usual; it only says that logging is off and lists nothing.
  StartOnFreePort(false);
  Engine::Log::Info("not shown");
  auto log = nlohmann::json::parse(Get("/log").body);
  EXPECT_FALSE(log["logging"].get<bool>());
  EXPECT_TRUE(log["entries"].empty());
}

TEST_F(DebugConsoleTest, TextsReachTheirRunnersOnTheMainThread) {
  StartOnFreePort();
  struct Case {
    std::string query, body;
    int status;
    std::string answer;
    std::vector<std::string> main, other;
  };
  // With no runner named, the text must begin with the key. The key is cut off and the rest goes
  // to the main runner, so "LUA:x = 1" runs as "x = 1". Both 400 rows expect that neither runner
  // was called.
  const std::vector<Case> cases = {
      {"?runner=main", "print(1)", 200, "DONE", {"print(1)"}, {}},
      {"?runner=other", "print(2)", 200, "DONE", {}, {"print(2)"}},
      {"", "LUA:x = 1", 200, "DONE", {"x = 1"}, {}},  // a command line with the filter key
      {"", "x = 1", 400, "A command line must begin with the filter key \"LUA:\"", {}, {}},
      {"?runner=third", "x", 400, "Unknown runner \"third\"", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query + " " + c.body);
    mainTexts.clear();
    otherTexts.clear();
    Reply r = RunText(c.query, c.body);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.body, c.answer);
    EXPECT_EQ(mainTexts, c.main);
    EXPECT_EQ(otherTexts, c.other);
  }
  EXPECT_TRUE(onMainThread);
}

TEST_F(DebugConsoleTest, RequestsFromOtherSitesAreRefusedBeforeAnythingRuns) {
  StartOnFreePort();
  const std::string port = Engine::Format::Int(DebugConsole::port());
  struct Case {
    httplib::Headers headers;
    int status;
  };
  const Case cases[] = {
      {{}, 403},                                                          // no console header
      {{{"X-Console-Request", "1"}, {"Host", "evil.example:" + port}}, 403},  // a rebound name
      {{{"X-Console-Request", "1"}, {"Host", "localhost:" + port}}, 200},
      {{{"X-Console-Request", "1"}, {"Host", "[::1]:" + port}}, 200},
  };
  for (const Case& c : cases) {
    mainTexts.clear();
    Reply r = RunText("?runner=main", "os.exit()", c.headers);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(mainTexts.size(), c.status == 200 ? 1u : 0u);
  }
  EXPECT_EQ(Get("/log", {{"Host", "attacker.example"}}).status, 403);
  // 65 x 1024 is 66560 bytes, more than the console takes in one text, so it answers that the body
  // is too large.
  EXPECT_EQ(RunText("?runner=main", std::string(65 * 1024, 'x')).status, 413);
}

TEST_F(DebugConsoleTest, MissingOrFailingRunnersAnswerErrors) {
  StartOnFreePort();
  // Replaces the runners from the set-up while the server is already running. The missing second
  // one is allowed until a request asks for it.
  DebugConsole::RegisterLuaRunners(
      [](const std::string&) -> std::string { throw std::runtime_error("env closed"); }, nullptr, "LUA:");
  // The exception does not leave the frame step. Its message goes into both the answer and the
  // log.
  Reply failed = RunText("?runner=main", "x");
  EXPECT_EQ(failed.status, 500);
  EXPECT_EQ(failed.body, "The runner failed: env closed");
  EXPECT_TRUE(LogContains("DebugConsole: the runner failed: env closed"));
  // A known name without a runner answers 503, unlike an unknown name, which answers 400.
  Reply none = RunText("?runner=other", "x");
  EXPECT_EQ(none.status, 503);
  EXPECT_EQ(none.body, "No runner for \"other\"");
}

TEST_F(DebugConsoleTest, TextThatArrivedBeforeAStopNeverRuns) {
  StartOnFreePort();
  int port = DebugConsole::port();
  const httplib::Headers headers = WithToken({{"X-Console-Request", "1"}});
  auto reply = std::async(std::launch::async, [port, headers] {
    httplib::Client c("127.0.0.1", port);
    return From(c.Post("/run?runner=main", headers, "late()", "text/plain"));
  });
  ASSERT_TRUE(WaitForWaitingTexts(1));  // posted to the main thread, not run: no frame yet
  // Besides closing the server, this must release the request that still waits, or its worker
  // would be left without an answer.
  DebugConsole::StopServer();
  Reply r = reply.get();
  EXPECT_EQ(r.status, 503);
  EXPECT_EQ(r.body, "The console stopped before the text's answer came");
  // These steps would run the text if it were still queued. The same is tried again after the new
  // start.
  Step(3);
  StartOnFreePort();  // a new start does not bring it back
  Step(3);
  EXPECT_TRUE(mainTexts.empty());
  EXPECT_EQ(DebugConsole::waitingCount(), 0);
}

TEST_F(DebugConsoleTest, ARunnerMayStopTheConsoleItRunsFor) {
  StartOnFreePort();
  DebugConsole::RegisterLuaRunners(
      [](const std::string&) {
        // Called from inside the text the request is waiting for, so the stop must not wait for
        // that text to finish. The request gets the stop's 503 and not "DONE".
        DebugConsole::StopServer();
        return std::string("DONE");
      },
      nullptr, "LUA:");
  Reply r = RunText("?runner=main", "switch_off()");
  EXPECT_EQ(r.status, 503);
  EXPECT_FALSE(DebugConsole::IsRunning());
}

TEST_F(DebugConsoleTest, TheRuntimesEndStopsTheConsole) {
  StartOnFreePort();
  int port = DebugConsole::port();
  // Destroys the runtime without a call to StopServer, so its end alone has to close the port.
  mRuntime.reset();
  EXPECT_EQ(From(httplib::Client("127.0.0.1", port).Get("/")).status, 0);
  EXPECT_FALSE(DebugConsole::IsRunning());
}

}  // namespace

namespace {

// A text posted on a worker; its answer is read once the test has stepped what it wants.
std::future<Reply> PostLater(int port, const httplib::Headers& headers, const std::string& text) {
  // The future of std::async waits for its thread when it is destroyed. The caller must therefore
  // keep it, or the post would block right there.
  return std::async(std::launch::async, [=] {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(std::chrono::seconds(60));
    return From(c.Post("/run?runner=main", headers, text, "text/plain"));
  });
}

TEST_F(DebugConsoleTest, EveryRequestNeedsThisStartsToken) {
  StartOnFreePort();
  const std::string token = Token();
  ASSERT_EQ(token.size(), 32u);
  EXPECT_EQ(token.find_first_not_of("0123456789ABCDEF"), std::string::npos) << token;
  // The log line where the console says it started is the one line that shows it.
  EXPECT_EQ(LogCount(token), 1);

  // As long as a real token and made of the same digits, but its last digit is chosen to differ
  // from the real one, so the two can never be equal.
  const std::string wrong = std::string(31, '0') + (token.back() == '0' ? "1" : "0");
  struct Case {
    std::string what;
    httplib::Headers headers;  // besides X-Console-Request
    std::string query;
    int status;
  };
  const std::vector<Case> cases = {
      {"no token", {}, "", 403},
      {"wrong token", {{"X-Console-Token", wrong}}, "", 403},
      {"cut token", {{"X-Console-Token", token.substr(0, 31)}}, "", 403},
      {"wrong token in the query", {}, "&token=" + wrong, 403},
      {"token", {{"X-Console-Token", token}}, "", 200},
      {"token in the query", {}, "&token=" + token, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mainTexts.clear();
    httplib::Headers headers = c.headers;
    headers.emplace("X-Console-Request", "1");
    // False keeps the helper from adding the right token, so the request carries exactly what the
    // case lists.
    Reply run = RunText("?runner=main" + c.query, "print(1)", headers, false);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(mainTexts.size(), c.status == 200 ? 1u : 0u);  // nothing runs without it
    // These paths are asked without the console header: for reading, the token alone is enough.
    // "?after=0" comes first so that the case's "&token=" can follow it.
    for (const char* path : {"/", "/log"}) {
      auto got = From(httplib::Client("127.0.0.1", DebugConsole::port())
                          .Get(std::string(path) + "?after=0" + c.query, c.headers));
      EXPECT_EQ(got.status, c.status) << path;
      // A refusal must not give away the token it asks for.
      if (c.status == 403) {
        EXPECT_EQ(got.body.find(token), std::string::npos) << path;
      }
    }
  }
  EXPECT_EQ(LogCount(token), 1);

  // A new start, a new token; the old one opens nothing.
  DebugConsole::StopServer();
  StartOnFreePort();
  EXPECT_NE(Token(), token);
  // Goes past the Get helper, which would add the new token to the old one.
  EXPECT_EQ(From(Client().Get("/", {{"X-Console-Token", token}})).status, 403);
  EXPECT_EQ(Get("/").status, 200);
}

TEST_F(DebugConsoleTest, ATextStillRunningWhenTheWaitEndsIsSaidToBeRunning) {
  StartOnFreePort();
  // Far shorter than the 600 ms the runner takes, so the request gives up while its text is being
  // run.
  DebugConsole::SetAnswerTimeout(std::chrono::milliseconds(100));
  DebugConsole::RegisterLuaRunners(
      [this](const std::string& text) {
        mainTexts.push_back(text);
        std::this_thread::sleep_for(std::chrono::milliseconds(600));  // the main thread is busy with it
        return std::string("DONE");
      },
      nullptr, "LUA:");
  Reply r = RunText("?runner=main", "long()");
  EXPECT_EQ(r.status, 202);
  EXPECT_EQ(r.body, "RUNNING: the text is still running on the main thread; its answer goes to the log");
  EXPECT_EQ(mainTexts, std::vector<std::string>{"long()"});
  // RunText returns only after the step that ran the text has ended, so the late answer is already
  // in the log.
  EXPECT_TRUE(LogContains("DebugConsole: answer after its request stopped waiting: DONE"));
}

TEST_F(DebugConsoleTest, ATextNotYetTakenWhenTheWaitEndsStaysQueuedAndRuns) {
  StartOnFreePort();
  DebugConsole::SetAnswerTimeout(std::chrono::milliseconds(100));
  auto reply = PostLater(DebugConsole::port(), WithToken({{"X-Console-Request", "1"}}), "later()");
  // The main thread blocks here, so nothing can take the text and the 100 ms run out with it still
  // queued.
  Reply r = reply.get();  // no frame steps meanwhile
  EXPECT_EQ(r.status, 202);
  EXPECT_EQ(r.body,
            "QUEUED: the main thread has not taken the text yet; it runs when it does, and its answer goes to the log");
  EXPECT_TRUE(mainTexts.empty());
  // Giving up the wait does not withdraw the text, unlike a stop of the console: the first step
  // runs it and logs its answer.
  Step();
  EXPECT_EQ(mainTexts, std::vector<std::string>{"later()"});
  EXPECT_TRUE(LogContains("DebugConsole: answer after its request stopped waiting: DONE"));
  EXPECT_EQ(DebugConsole::waitingCount(), 0);
}

}  // namespace
