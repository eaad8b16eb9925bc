#pragma once
#include <chrono>
#include <functional>
#include <string>

namespace Engine {

// The remote debug console: an HTTP server with one page that shows the log
// and takes text for two runners (the container's and the running sub-game's
// script environments, filled in by a higher layer). The console itself only
// carries text; runners run on the main thread, at the start of a frame.
//
// HTTP: GET / (the page), GET /log?after=N (JSON: "last" and the "entries"
// numbered above N, each "seq", "level", "message"), POST /run?runner=main|other
// (body: the text; answer: the runner's text). POST /run without a runner takes
// a command line that must begin with the filter key; the rest goes to the main
// runner. POST /run needs the header "X-Console-Request" (pages of other sites
// cannot send it), and a Host header must be an address or "localhost".
//
// Each start makes a random token (128 bits, hex), shown only in the log line
// that says where the console listens and on the page. Every request carries
// it, as the header "X-Console-Token" or the query parameter "token"; a
// missing or wrong one is answered 403 and runs nothing.
class DebugConsole {
 public:
  static constexpr int kDefaultPort = 55055;
  static constexpr const char* kDefaultAddress = "127.0.0.1";
  // How long a request waits for its text's answer before it says where the
  // text is (queued or running; it answers in the log when it ends).
  static constexpr int kRunTimeoutSeconds = 30;

  using Runner = std::function<std::string(const std::string& text)>;

  // The address the next start listens on; 127.0.0.1 unless a setting names
  // another. An empty address is refused with an error line.
  static void SetListenAddress(const std::string& address);
  static std::string listenAddress();

  // Listens on the address and port (0: any free port). With the log callback
  // the page shows every log line written from then on. Answers false, with
  // an error line, when the address cannot be bound. Started again with the
  // same address, port and callback choice it changes nothing; otherwise it
  // stops first.
  static bool StartServer(int port = kDefaultPort, bool registerLogCallback = true);
  // Stops listening. Text that arrived but has not run yet never runs.
  static void StopServer();
  static bool IsRunning();
  static int port();  // the bound port while running, else 0
  // Requests whose text waits for the main thread (or for its runner's answer).
  static int waitingCount();

  // Replaces kRunTimeoutSeconds (kept across stops and starts; tests shorten it).
  static void SetAnswerTimeout(std::chrono::milliseconds timeout);

  // Replaces the runners and the filter key (kept across stops and starts).
  // A missing runner answers 503 to the text meant for it.
  static void RegisterLuaRunners(Runner mainRunner, Runner otherRunner, const std::string& filterKey);
};

}  // namespace Engine
