#include "engine/console/DebugConsole.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cctype>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>
#include <utility>

#include "engine/console/ConsoleLogBuffer.h"
#include "engine/console/ConsolePage.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/TracedError.h"

namespace Engine {
namespace {

constexpr const char* kRequestHeader = "X-Console-Request";
constexpr const char* kTokenHeader = "X-Console-Token";
constexpr const char* kTokenParam = "token";
constexpr size_t kMaxTextBytes = 64 * 1024;
constexpr int kTokenWords = 4;  // 128 bits

// One text on its way from a request to a runner and back.
struct RunJob {
  std::string text;
  std::string runner;  // "main", "other", or "" for a command line
  uint64_t session = 0;
  bool started = false;    // guarded by the core's mutex, as are the three below
  bool done = false;
  bool abandoned = false;  // the request answered without waiting for the end
  int status = 200;
  std::string answer;
};

// A new secret for each start, from the kernel's random source.
std::string NewToken() {
  std::random_device source("/dev/urandom");
  std::string token;
  for (int i = 0; i < kTokenWords; ++i) token += Format::Hex(source(), 8);
  return token;
}

// Compares in time independent of where the texts differ.
bool SameToken(const std::string& given, const std::string& token) {
  if (token.empty() || given.size() != token.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < token.size(); ++i) diff |= static_cast<unsigned char>(given[i] ^ token[i]);
  return diff == 0;
}

// State shared by the main thread, the listener's threads and the log callback.
struct ConsoleCore {
  std::mutex mutex;
  std::condition_variable changed;
  bool accepting = false;  // guarded by mutex, as are the five below
  bool stopping = false;
  uint64_t session = 0;    // +1 at every stop, so older texts never run
  int waiting = 0;         // requests waiting for the main thread
  std::string token;       // this start's secret
  std::chrono::milliseconds answerTimeout{std::chrono::seconds(DebugConsole::kRunTimeoutSeconds)};
  std::atomic<bool> logging{false};
  ConsoleLogBuffer log;

  // Main thread only.
  DebugConsole::Runner mainRunner, otherRunner;
  std::string filterKey;

  bool TokenMatches(const std::string& given) {
    std::lock_guard<std::mutex> lock(mutex);
    return SameToken(given, token);
  }

  void Finish(RunJob& job, int status, std::string answer) {
    bool abandoned = false;
    {
      std::lock_guard<std::mutex> lock(mutex);
      job.status = status;
      job.answer = answer;
      job.done = true;
      abandoned = job.abandoned;
    }
    changed.notify_all();
    // Nobody waits for it any more: the log is where it can still be read.
    if (abandoned) Log::Info("DebugConsole: answer after its request stopped waiting: " + answer);
  }

  // On the main thread, at the start of a frame.
  void Run(RunJob& job) {
    bool off = false;
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Switched off since the text arrived: it never runs.
      off = !accepting || job.session != session;
      job.started = !off;
    }
    if (off) return Finish(job, 503, "The console is off");
    std::string text = job.text;
    const DebugConsole::Runner* runner = job.runner == "other" ? &otherRunner : &mainRunner;
    if (job.runner.empty()) {
      if (filterKey.empty() || text.compare(0, filterKey.size(), filterKey) != 0)
        return Finish(job, 400, "A command line must begin with the filter key \"" + filterKey + "\"");
      text.erase(0, filterKey.size());
    }
    if (!*runner) return Finish(job, 503, "No runner for \"" + (job.runner.empty() ? "main" : job.runner) + "\"");
    try {
      Finish(job, 200, (*runner)(text));
    } catch (const std::exception& e) {
      Log::Error("DebugConsole: the runner failed: " + ErrorText(e));
      Finish(job, 500, std::string("The runner failed: ") + e.what());
    }
  }
};

// Names that a page of another site could resolve to this machine are refused
// (a rebound domain would otherwise reach the console as its own origin).
bool HostAllowed(const std::string& host) {
  if (host.empty()) return true;  // not a browser
  std::string name = host;
  if (name.front() == '[') {
    size_t close = name.find(']');
    if (close == std::string::npos) return false;
    name = name.substr(1, close - 1);
    for (char c : name)
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
    return !name.empty();
  }
  name = name.substr(0, name.find(':'));
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "localhost") return true;
  for (char c : name)
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') return false;
  return !name.empty();
}

void Answer(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_content(text, "text/plain; charset=utf-8");
}

class ConsoleService : public RuntimeService {
 public:
  explicit ConsoleService(Runtime& rt) : mRuntime(rt), mCore(std::make_shared<ConsoleCore>()) {}
  ~ConsoleService() override { Stop(); }

  bool Start(int port, bool logCallback) {
    if (mServer) {
      if (port == mRequestedPort && address == mBoundAddress && logCallback == (mLogId != 0)) return true;
      Stop();
    }
    if (port < 0 || port > 65535) {
      Log::Error("DebugConsole.StartServer: port " + Format::Int(port) + " is not one of 0 to 65535");
      return false;
    }
    auto server = std::make_unique<httplib::Server>();
    Configure(*server);
    std::string token;
    try {
      token = NewToken();
    } catch (const std::exception& e) {
      Log::Error(std::string("DebugConsole.StartServer: no random source for the token: ") + e.what());
      return false;
    }
    int bound = port == 0 ? server->bind_to_any_port(address) : (server->bind_to_port(address, port) ? port : -1);
    if (bound < 0) {
      Log::Error("DebugConsole.StartServer: cannot listen on " + address + " port " + Format::Int(port));
      return false;
    }
    {
      std::lock_guard<std::mutex> lock(mCore->mutex);
      mCore->accepting = true;
      mCore->token = token;
    }
    if (logCallback) {
      mCore->log.Clear();
      std::shared_ptr<ConsoleCore> core = mCore;  // a late call after unsubscribing stays safe
      mLogId = Log::Subscribe([core](const LogEntry& e) { core->log.Add(e.level, e.message); });
      mCore->logging = true;
    }
    mServer = std::move(server);
    mListenerDone = std::make_shared<std::atomic<bool>>(false);
    mThread = std::thread([s = mServer.get(), done = mListenerDone] {
      s->listen_after_bind();
      *done = true;
    });
    // A stop before the listener runs would be lost, and the join would hang.
    while (!mServer->is_running() && !*mListenerDone) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    mPort = bound;
    mRequestedPort = port;
    mBoundAddress = address;
    // The one line that shows the token: whoever reads the app's log may use the console.
    const std::string host = address.find(':') != std::string::npos ? "[" + address + "]" : address;
    Log::Info("DebugConsole: listening on " + address + " port " + Format::Int(bound) + " with token " + token +
              ": http://" + host + ":" + Format::Int(bound) + "/?" + kTokenParam + "=" + token);
    return true;
  }

  void Stop() {
    if (!mServer) return;
    {
      std::lock_guard<std::mutex> lock(mCore->mutex);
      mCore->accepting = false;
      mCore->stopping = true;
      ++mCore->session;
    }
    mCore->changed.notify_all();  // requests waiting for the main thread give up
    mServer->stop();
    if (mThread.joinable()) mThread.join();
    mServer.reset();
    {
      std::lock_guard<std::mutex> lock(mCore->mutex);
      mCore->stopping = false;
      mCore->token.clear();
    }
    if (mLogId != 0) {
      Log::Unsubscribe(mLogId);
      mLogId = 0;
      mCore->logging = false;
    }
    mPort = 0;
    Log::Info("DebugConsole: stopped");
  }

  bool running() const { return mServer != nullptr; }
  int port() const { return mPort; }
  ConsoleCore& core() { return *mCore; }

  std::string address = DebugConsole::kDefaultAddress;

 private:
  void Configure(httplib::Server& server) {
    std::shared_ptr<ConsoleCore> core = mCore;
    Runtime* rt = &mRuntime;
    // The library's default shares the port with any other socket that asks
    // (SO_REUSEPORT), so a second console would silently take half the requests.
    server.set_socket_options([](socket_t sock) {
      int yes = 1;
      setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server.set_payload_max_length(kMaxTextBytes);
    // Short keep-alive: a stop waits for idle connections to close.
    server.set_keep_alive_max_count(1);
    server.set_keep_alive_timeout(1);
    // The page's address carries the token: it must not travel on as a referrer.
    server.set_default_headers({{"Cache-Control", "no-store"},
                                {"X-Content-Type-Options", "nosniff"},
                                {"Referrer-Policy", "no-referrer"}});
    server.set_pre_routing_handler([core](const httplib::Request& req, httplib::Response& res) {
      if (!HostAllowed(req.get_header_value("Host"))) {
        Answer(res, 403, "Host not allowed");
        return httplib::Server::HandlerResponse::Handled;
      }
      // Every path needs the token: the page and the log show it, so reading
      // them must take it too.
      const std::string given =
          req.has_header(kTokenHeader) ? req.get_header_value(kTokenHeader) : req.get_param_value(kTokenParam);
      if (core->TokenMatches(given)) return httplib::Server::HandlerResponse::Unhandled;
      Answer(res, 403,
             "Missing or wrong console token: open the address in the log line where the console says it listens");
      return httplib::Server::HandlerResponse::Handled;
    });
    server.Get("/", [core](const httplib::Request&, httplib::Response& res) {
      std::string token;
      {
        std::lock_guard<std::mutex> lock(core->mutex);
        token = core->token;
      }
      res.set_content(ConsolePage(token), "text/html; charset=utf-8");
    });
    server.Get("/log", [core](const httplib::Request& req, httplib::Response& res) {
      long long after = 0;
      if (!Format::TryParseInt(req.get_param_value("after"), after) || after < 0) after = 0;
      uint64_t last = 0;
      nlohmann::json entries = nlohmann::json::array();
      for (auto& e : core->log.After(static_cast<uint64_t>(after), last))
        entries.push_back({{"seq", e.seq}, {"level", Log::LevelName(e.level)}, {"message", e.message}});
      nlohmann::json body = {{"last", last}, {"logging", core->logging.load()}, {"entries", std::move(entries)}};
      // Log lines need not be UTF-8; broken bytes become U+FFFD.
      res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
    });
    server.Post("/run", [core, rt](const httplib::Request& req, httplib::Response& res) {
      // Pages of other sites cannot add this header without asking first, and
      // the console never says yes.
      if (!req.has_header(kRequestHeader)) return Answer(res, 403, std::string("Missing header ") + kRequestHeader);
      auto job = std::make_shared<RunJob>();
      job->text = req.body;
      job->runner = req.get_param_value("runner");
      if (!job->runner.empty() && job->runner != "main" && job->runner != "other")
        return Answer(res, 400, "Unknown runner \"" + job->runner + "\"");
      std::unique_lock<std::mutex> lock(core->mutex);
      if (!core->accepting) return Answer(res, 503, "The console is off");
      job->session = core->session;
      ++core->waiting;
      lock.unlock();
      rt->Post([core, job] { core->Run(*job); });
      lock.lock();
      core->changed.wait_for(lock, core->answerTimeout, [&] { return job->done || core->stopping; });
      --core->waiting;
      if (job->done) return Answer(res, job->status, job->answer);
      job->abandoned = true;
      if (core->stopping) {
        if (job->started) return Answer(res, 503, "The console stopped while the text ran; its answer goes to the log");
        return Answer(res, 503, "The console stopped before the text's answer came");
      }
      // Still on its way: it runs (or runs on) and answers in the log.
      if (job->started)
        return Answer(res, 202, "RUNNING: the text is still running on the main thread; its answer goes to the log");
      Answer(res, 202,
             "QUEUED: the main thread has not taken the text yet; it runs when it does, and its answer goes to the log");
    });
  }

  Runtime& mRuntime;
  std::shared_ptr<ConsoleCore> mCore;
  std::unique_ptr<httplib::Server> mServer;
  std::thread mThread;
  std::shared_ptr<std::atomic<bool>> mListenerDone;
  int mPort = 0, mRequestedPort = 0, mLogId = 0;
  std::string mBoundAddress;
};

ConsoleService& Service() { return Runtime::Get().Service<ConsoleService>(); }

}  // namespace

void DebugConsole::SetListenAddress(const std::string& address) {
  if (address.empty()) {
    Log::Error("DebugConsole.SetListenAddress: refused an empty address");
    return;
  }
  Service().address = address;
}

std::string DebugConsole::listenAddress() { return Service().address; }

bool DebugConsole::StartServer(int port, bool registerLogCallback) { return Service().Start(port, registerLogCallback); }

void DebugConsole::StopServer() {
  if (Runtime::Exists()) Service().Stop();
}

bool DebugConsole::IsRunning() { return Runtime::Exists() && Service().running(); }

int DebugConsole::port() { return Runtime::Exists() ? Service().port() : 0; }

int DebugConsole::waitingCount() {
  if (!Runtime::Exists()) return 0;
  ConsoleCore& core = Service().core();
  std::lock_guard<std::mutex> lock(core.mutex);
  return core.waiting;
}

void DebugConsole::SetAnswerTimeout(std::chrono::milliseconds timeout) {
  ConsoleCore& core = Service().core();
  std::lock_guard<std::mutex> lock(core.mutex);
  core.answerTimeout = timeout;
}

void DebugConsole::RegisterLuaRunners(Runner mainRunner, Runner otherRunner, const std::string& filterKey) {
  ConsoleCore& core = Service().core();
  core.mainRunner = std::move(mainRunner);
  core.otherRunner = std::move(otherRunner);
  core.filterKey = filterKey;
}

}  // namespace Engine
