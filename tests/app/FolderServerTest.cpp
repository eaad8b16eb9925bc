/*
 * Runs a real folder server on a loopback port and checks its answers, its request log and how it
 * drops slow clients. The fixture serves a small tree holding one ten-byte file, with a second
 * file outside the tree that must not be reachable. Ordinary requests go through the engine's web
 * request while the runtime is stepped; raw sockets are used where a test needs an unfinished,
 * dripping or joined request. Log lines arrive through a callback under a lock, and tests wait for
 * the number they expect before comparing them.
 */
#include "app/FolderServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Format.h"
#include "engine/net/WebRequest.h"
#include "tests/support/StepUntil.h"
#include "tests/support/TestEngine.h"

namespace {

namespace fs = std::filesystem;
using Engine::WebRequest;

class FolderServerTest : public ArboTest::TestEngine {
 protected:
  // The folder is filled before the server starts, because starting on a missing folder fails. The
  // timeouts and the log callback are also set before Start.
  void SetUp() override {
    TestEngine::SetUp();
    mWww = mRoot / "www";
    // Each digit equals its own offset, so the text of a partial answer shows where it began.
    WriteFile(mWww / "AssetBundle/game/pack", "0123456789");
    WriteFile(mRoot / "secret.txt", "secret");
    // The link lies inside the served folder but leads out of it, so a server that followed it
    // would give the secret away.
    fs::create_symlink(mRoot / "secret.txt", mWww / "link.txt");
    mServer = std::make_unique<Arbo::FolderServer>(mWww.string());
    // Short enough that a slow client is cut within the test.
    mServer->SetTimeouts({std::chrono::milliseconds(1000), std::chrono::milliseconds(5000), std::chrono::seconds(1), 100});
    mServer->SetRequestLog([this](const std::string& line) {
      std::lock_guard<std::mutex> hold(mLogLock);
      mLog.push_back(line);
    });
    std::string error;
    // Port 0 lets the system pick a free port, which Url then reads back from port().
    ASSERT_TRUE(mServer->Start(0, error)) << error;
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + Engine::Format::Int(mServer->port()) + path;
  }
  // Steps the runtime until the operation is done. A request that never finishes is reported as a
  // failure here, and the request is still returned. The header is sent only when its name is not
  // empty.
  std::shared_ptr<WebRequest> Fetch(const std::string& path, const std::string& header = {},
                                    const std::string& value = {}) {
    auto request = WebRequest::Get(Url(path));
    if (!header.empty()) request->SetRequestHeader(header, value);
    auto op = request->SendWebRequest();
    EXPECT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return op->isDone(); }));
    return request;
  }

  // The log lines once there are count of them, sorted: a line is written after
  // its answer, so the order of quick requests may differ.
  std::vector<std::string> LogLines(size_t count) {
    // After 20 s the lines present are returned even if they are too few, so a missing line shows
    // as a failed comparison and not as a hang.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      {
        std::lock_guard<std::mutex> hold(mLogLock);
        if (mLog.size() >= count || std::chrono::steady_clock::now() > end) {
          std::vector<std::string> lines = mLog;
          std::sort(lines.begin(), lines.end());
          return lines;
        }
      }
      // The sleep is outside the lock's scope, so the callback can add lines in the meantime.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // A raw connection that has sent text; reads wait at most 30 s, to catch a hang.
  int Connect(const std::string& text) { return Connect(text, mServer->port()); }
  // Takes the port as an argument so that a test with a server of its own can use it. The caller
  // owns the returned descriptor, and ReadToClose closes it.
  static int Connect(const std::string& text, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    timeval wait{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    EXPECT_EQ(::send(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
    return fd;
  }
  // Everything the server sends until it closes; closed is false when it did not.
  static std::string ReadToClose(int fd, bool& closed) {
    std::string data;
    char buffer[4096];
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) data.append(buffer, static_cast<size_t>(n));
    // A result of 0 is an orderly close. A reset counts as closed too, as it can follow when a
    // server closes with input still unread. A receive that runs into the 30 s limit fails with
    // another error and leaves closed false.
    closed = n == 0 || (n < 0 && errno == ECONNRESET);
    ::close(fd);
    return data;
  }

  fs::path mWww;
  std::unique_ptr<Arbo::FolderServer> mServer;
  // Guards mLog, which the server's callback fills while the test reads it.
  std::mutex mLogLock;
  std::vector<std::string> mLog;
};

TEST_F(FolderServerTest, ServesFilesWithDatesConditionsAndRanges) {
  auto whole = Fetch("/AssetBundle/game/pack");
  EXPECT_EQ(whole->responseCode(), 200);
  EXPECT_EQ(whole->text(), "0123456789");
  const std::string modified = whole->GetResponseHeader("Last-Modified");
  ASSERT_FALSE(modified.empty());

  // Sending back the file's own date means nothing is newer, hence 304; the 1970 date below is
  // older than the file, so the whole file comes again.
  EXPECT_EQ(Fetch("/AssetBundle/game/pack", "If-Modified-Since", modified)->responseCode(), 304);
  EXPECT_EQ(Fetch("/AssetBundle/game/pack", "If-Modified-Since", "Thu, 01 Jan 1970 00:00:00 GMT")->responseCode(), 200);

  // An open range runs to the end: offsets 4 to 9 are six bytes, "456789".
  auto part = Fetch("/AssetBundle/game/pack", "Range", "bytes=4-");
  EXPECT_EQ(part->responseCode(), 206);
  EXPECT_EQ(part->text(), "456789");
}

TEST_F(FolderServerTest, AnswersNotFoundOutsideTheFolderAndForNonFiles) {
  // In order: a missing name, a folder, the link leading out, and two climbs to the file beside
  // the served folder, one directly and one from a subfolder.
  for (const std::string path : {"/none", "/AssetBundle", "/link.txt", "/../secret.txt", "/AssetBundle/../../secret.txt"}) {
    auto request = Fetch(path);
    EXPECT_EQ(request->responseCode(), 404) << path;
    // The word is both the content of the outside file and part of its name, so an answer
    // repeating the requested path would fail as well.
    EXPECT_EQ(request->text().find("secret"), std::string::npos) << path;
  }
}

TEST_F(FolderServerTest, StartFailsForAMissingFolderOrATakenPort) {
  std::string error;
  Arbo::FolderServer missing((mRoot / "none").string());
  EXPECT_FALSE(missing.Start(0, error));
  EXPECT_NE(error.find("no folder"), std::string::npos);
  Arbo::FolderServer second(mWww.string());
  // The fixture's server is still listening on this port, so the folder is fine and only the port
  // can make the start fail.
  EXPECT_FALSE(second.Start(mServer->port(), error));
  EXPECT_NE(error.find("cannot listen"), std::string::npos);
}

TEST_F(FolderServerTest, LogsOneLinePerRequestWithMethodPathStatusAndBytes) {
  EXPECT_EQ(Fetch("/AssetBundle/game/pack")->responseCode(), 200);
  EXPECT_EQ(Fetch("/AssetBundle/game/pack", "Range", "bytes=4-")->responseCode(), 206);
  EXPECT_EQ(Fetch("/none")->responseCode(), 404);
  bool closed = false;
  // Decoded, %0D%0A is a line break and %20 a space, so the path would read as a second log line
  // if written raw. Connection: close makes the server end the connection, which ReadToClose waits
  // for.
  const std::string forged =
      ReadToClose(Connect("GET /a%0D%0AGET%20/forged%20200%201 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"), closed);
  EXPECT_NE(forged.find(" 404 "), std::string::npos);

  // The forged path stays inside its own line, escaped; the library answers it itself.
  const std::vector<std::string> expected = {"GET /AssetBundle/game/pack 200 10", "GET /AssetBundle/game/pack 206 6",
                                             "GET /a\\r\\nGET /forged 200 1 404 0", "GET /none 404 9"};
  // The expected lines stand in sorted order and not in request order: "/AssetBundle" comes before
  // "/a" because capitals sort first, and "/none" comes last.
  EXPECT_EQ(LogLines(expected.size()), expected);
}

TEST_F(FolderServerTest, AnswersAFifoOrASocketAtOnceWhileFilesStillServe) {
  const fs::path fifo = mWww / "AssetBundle/pipe";
  // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here, so
  // a server that simply opened it would lose a worker.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  std::vector<std::string> paths = {"/AssetBundle/pipe"};
  const fs::path socketPath = mWww / "AssetBundle/sock";
  sockaddr_un address{};
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  // A socket address holds only a short path. If the test's folder is too deep, the socket half is
  // left out and the FIFO alone is tried. The strict comparison leaves room for the closing zero.
  if (socketPath.string().size() < sizeof address.sun_path) {
    address.sun_family = AF_UNIX;
    std::copy_n(socketPath.c_str(), socketPath.string().size(), address.sun_path);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    paths.push_back("/AssetBundle/sock");
  }
  // More requests than the server has workers: each one blocked would stop it.
  for (int i = 0; i < 40; ++i) {
    for (const std::string& path : paths) ASSERT_EQ(Fetch(path)->responseCode(), 404) << path << " " << i;
  }
  auto file = Fetch("/AssetBundle/game/pack");
  EXPECT_EQ(file->responseCode(), 200);
  EXPECT_EQ(file->text(), "0123456789");
  ::close(listener);
}

TEST_F(FolderServerTest, CutsASlowClientAfterTheReadTimeoutWhileOthersAreServed) {
  std::vector<int> slow;
  // The blank line that ends the headers is missing, so the server keeps waiting for the rest on
  // all three connections.
  for (int i = 0; i < 3; ++i) slow.push_back(Connect("GET /AssetBundle/game/pack HTTP/1.1\r\nHost: x\r\n"));
  auto file = Fetch("/AssetBundle/game/pack");
  EXPECT_EQ(file->responseCode(), 200);
  EXPECT_EQ(file->text(), "0123456789");
  for (int fd : slow) {
    bool closed = false;
    const std::string answer = ReadToClose(fd, closed);
    EXPECT_TRUE(closed) << "still open after 30 s";
    // The server may send an error before it closes, but not the file, as the request was never
    // completed.
    EXPECT_EQ(answer.find("0123456789"), std::string::npos);
  }
}

TEST_F(FolderServerTest, AnswersRequestsSentTogetherOnOneConnection) {
  bool closed = false;
  // The first request leaves the connection open for the second, and the second asks for the close
  // that ends the read. Its range from offset 8 gives only "89", so the full ten digits below must
  // come from the first answer.
  const std::string answers = ReadToClose(Connect("GET /AssetBundle/game/pack HTTP/1.1\r\nHost: x\r\n\r\n"
                                                  "GET /AssetBundle/game/pack HTTP/1.1\r\nHost: x\r\nRange: bytes=8-\r\n"
                                                  "Connection: close\r\n\r\n"),
                                          closed);
  EXPECT_TRUE(closed);
  EXPECT_NE(answers.find("200 OK"), std::string::npos) << answers;
  EXPECT_NE(answers.find("206 Partial Content"), std::string::npos) << answers;
  EXPECT_NE(answers.find("0123456789"), std::string::npos);
}

TEST_F(FolderServerTest, CutsAClientThatDripsItsRequestPastTheDeadline) {
  // Each byte comes well within the read timeout; the whole request never does.
  Arbo::FolderServer server(mWww.string());
  // The fixture's server leaves the fifth value unset; here it is one second, to bound the request
  // as a whole.
  server.SetTimeouts({std::chrono::milliseconds(1000), std::chrono::milliseconds(5000), std::chrono::seconds(1), 100,
                      std::chrono::milliseconds(1000)});
  std::string error;
  ASSERT_TRUE(server.Start(0, error)) << error;
  const int fd = Connect("GET /AssetBundle/game/pack HTTP/1.1\r\nHost: x\r\n", server.port());
  // The rest of the request is 8 + 40 + 4 = 52 bytes. At 200 ms each it takes over ten seconds,
  // while each gap stays far below the 1000 ms read timeout.
  const std::string drip = "X-Slow: " + std::string(40, 'a') + "\r\n\r\n";
  size_t sent = 0;
  for (; sent < drip.size(); ++sent) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Without MSG_NOSIGNAL, sending to a connection the server has closed could raise SIGPIPE and
    // end the whole test process.
    if (::send(fd, &drip[sent], 1, MSG_NOSIGNAL) != 1) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) > 0) break;  // the server answered or closed
  }
  // Either break leaves sent below 52; only a loop that ran to its end, with each byte accepted,
  // reaches the full size.
  EXPECT_LT(sent, drip.size()) << "the whole request was taken";
  bool closed = false;
  const std::string answer = ReadToClose(fd, closed);
  EXPECT_TRUE(closed);
  EXPECT_EQ(answer.find("0123456789"), std::string::npos);
}

TEST_F(FolderServerTest, APostAnswersTheFileAtItsPath) {
  struct Case {
    const char* path;
    long status;
    const char* body;
  };
  const std::vector<Case> cases = {{"/AssetBundle/game/pack", 200, "0123456789"}, {"/missing.json", 404, ""},
                                   {"/link.txt", 404, ""}};
  for (const Case& c : cases) {
    auto request = WebRequest::Post(Url(c.path), R"({"appId":"x"})", "application/json");
    auto op = request->SendWebRequest();
    ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return op->isDone(); }));
    EXPECT_EQ(request->responseCode(), c.status) << c.path;
    // The body is compared only for 200, so the empty strings of the 404 cases are not checked.
    if (c.status == 200) {
      EXPECT_EQ(request->text(), c.body) << c.path;
    }
  }
  // Waits for all three lines; sorted, the capital in "/AssetBundle" puts this one before
  // "/link.txt" and "/missing.json".
  EXPECT_EQ(LogLines(3)[0], "POST /AssetBundle/game/pack 200 10");
}

}  // namespace
