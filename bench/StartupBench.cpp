// The demo app's start-up and memory: frames and wall time from boot to the
// container's "GameMain.Start()" with the content already copied, the peak
// resident memory of a whole demo run (catalogue, download and start of the
// sub-game), and how resident memory grows over a 10,000-frame run after its
// first 1,000 frames. Each run is a new process (this program again, running
// only the hidden benchmark BM_DemoChild), so the class-level state of the
// managers is fresh in every run and the peak memory is that run's own.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Runner.h"
#include "bench/BenchFiles.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "luahost/XLuaManagerMain.h"
#include "tests/app/DemoFixture.h"
#include "tests/support/TestHttpServer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kStartupFramesTarget = 30;
constexpr double kStartupMsTarget = 150;
constexpr int kLongRunFrames = 10000;
constexpr int kSettledFrame = 1000;
constexpr double kGrowthKiBTarget = 1024;
// Unpaced frames spin while workers copy and download: a whole run, which the demo
// ends itself, gets frames enough for any disk.
constexpr int kWholeRunFrames = 10000000;

fs::path SourceDir() { return fs::path(__FILE__).parent_path().parent_path(); }

// The demo app and its served folder, made once; the server lives as long as the process.
struct Demo {
  fs::path root = ArboBench::BenchDir() / "startup";
  fs::path app = root / "app", served = root / "served";
  std::unique_ptr<ArboTest::TestHttpServer> server;
  std::string base;  // "http://127.0.0.1:<port>", what the runs get as --server
  bool ready = false;

  Demo() {
    fs::remove_all(root);
    fs::create_directories(served);
    server = std::make_unique<ArboTest::TestHttpServer>(served);
    base = server->Url("");
    ready = DemoFixture::MakeApp(SourceDir(), app) && DemoFixture::MakeServedContent(SourceDir(), served) &&
            DemoFixture::WriteCatalogue(SourceDir(), served, base + "/");
  }
  static Demo& Get() {
    static Demo demo;
    return demo;
  }
};

// A KiB figure of /proc/self/status ("VmRSS", "VmHWM"); -1 when unreadable.
double StatusKiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field + ":", 0) == 0) return std::strtod(line.c_str() + field.size() + 1, nullptr);
  return -1;
}

// Notes when a log line holding a text appears (workers may log too).
class LogWatch {
 public:
  explicit LogWatch(std::string text) : mText(std::move(text)) {
    mId = Engine::Log::Subscribe([this](const Engine::LogEntry& e) {
      if (e.message.find(mText) != std::string::npos) mSeen = true;
    });
  }
  ~LogWatch() { Engine::Log::Unsubscribe(mId); }
  bool Seen() const { return mSeen; }

 private:
  std::string mText;
  std::atomic<bool> mSeen{false};
  int mId = 0;
};

// What a child run is told, through its environment.
struct Job {
  std::string mode;  // "boot", "run" or "long"
  std::string app, data, server;
  int maxFrames = 0;
};

constexpr const char* kChildMode = "ARBO_DEMO_CHILD";

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

Arbo::RunOptions OptionsOf(const Job& job) {
  Arbo::RunOptions options;
  options.appDir = job.app;
  options.dataDir = job.data;
  options.server = job.server;
  options.maxFrames = job.maxFrames;
  options.quiet = std::getenv("ARBO_BENCH_VERBOSE") == nullptr;
  return options;
}

// Runs one job in a new process of this program and answers the figures it gave;
// none when the child failed.
std::optional<std::vector<double>> InChild(Job job) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  // Everything the child needs is made before the fork: only exec-safe calls follow it.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back(std::string(kChildMode) + "=" + job.mode);
  env.push_back("ARBO_DEMO_APP=" + job.app);
  env.push_back("ARBO_DEMO_DATA=" + job.data);
  env.push_back("ARBO_DEMO_SERVER=" + job.server);
  env.push_back("ARBO_DEMO_FRAMES=" + Engine::Format::Int(job.maxFrames));
  env.push_back("ARBO_DEMO_FD=" + Engine::Format::Int(fds[1]));
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe", filter = "--benchmark_filter=^BM_DemoChild/";
  char* argv[] = {self.data(), filter.data(), nullptr};
  const int devNull = open("/dev/null", O_WRONLY);

  const pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    close(fds[0]);
    if (devNull >= 0) dup2(devNull, STDOUT_FILENO);  // the child's own benchmark report
    execve(self.c_str(), argv, envp.data());
    _exit(127);
  }
  if (devNull >= 0) close(devNull);
  close(fds[1]);
  std::vector<double> figures;
  double value = 0;
  while (read(fds[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value)) figures.push_back(value);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || figures.empty()) return std::nullopt;
  return figures;
}

Job DemoJob(const std::string& mode, const fs::path& data, int maxFrames) {
  return {mode, Demo::Get().app.string(), data.string(), Demo::Get().base, maxFrames};
}

constexpr const char* kContainerStart = "container GameMain.Start()";
constexpr const char* kSubGameStart = "demogame: Red Start";

// Boot to the container's GameMain.Start(): {frames, milliseconds}; frames -1 when it never came.
std::vector<double> BootToGameMainStart(const Job& job) {
  LogWatch started(kContainerStart);
  const auto begin = Clock::now();
  Arbo::Runner runner(OptionsOf(job));
  std::string error;
  if (!runner.Start(error)) return {-1, 0};
  while (!started.Seen() && runner.Step()) {
  }
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
  return {started.Seen() ? static_cast<double>(Engine::Time::frameCount()) : -1, ms};
}

void BM_DemoStartupToGameMainStart(benchmark::State& state) {
  if (!Demo::Get().ready) {
    state.SkipWithError("the demo could not be packed");
    return;
  }
  const fs::path data = Demo::Get().root / "data-startup";
  fs::remove_all(data);
  // The first run copies the shipped content on worker threads while unpaced frames
  // spin, so it gets frames enough; the measured ones find the content in place.
  auto first = InChild(DemoJob("boot", data, kWholeRunFrames));
  if (!first || (*first)[0] < 0) {
    state.SkipWithError("the first run failed");
    return;
  }
  double worstFrames = 0, bestMs = 1e9;
  for (auto _ : state) {
    auto figures = InChild(DemoJob("boot", data, 1000));
    if (!figures || (*figures)[0] < 0) {
      state.SkipWithError("GameMain.Start() never came");
      return;
    }
    worstFrames = std::max(worstFrames, (*figures)[0]);
    bestMs = std::min(bestMs, (*figures)[1]);
    state.SetIterationTime((*figures)[1] / 1000.0);
  }
  state.counters["frames"] = worstFrames;
  const bool ok = worstFrames < kStartupFramesTarget && bestMs < kStartupMsTarget;
  state.SetLabel("frames " + Engine::Format::Int(static_cast<int>(worstFrames)) + " (target < " +
                 Engine::Format::Int(kStartupFramesTarget) + "), best " + Engine::Format::Fixed(bestMs, 1) +
                 " ms (target < " + Engine::Format::Fixed(kStartupMsTarget, 0) + "): " + (ok ? "ok" : "OVER"));
}
BENCHMARK(BM_DemoStartupToGameMainStart)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// A whole run (a first one downloads and starts the sub-game, then the demo quits):
// {peak KiB, KiB resident before it, exit code, sub-game started, milliseconds}.
std::vector<double> WholeRun(const Job& job) {
  const double before = StatusKiB("VmRSS");
  LogWatch started(kSubGameStart);
  const auto begin = Clock::now();
  Arbo::Runner runner(OptionsOf(job));
  const int code = runner.Run();
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
  return {StatusKiB("VmHWM"), before, static_cast<double>(code), started.Seen() ? 1.0 : 0.0, ms};
}

void BM_DemoRunPeakMemory(benchmark::State& state) {
  if (!Demo::Get().ready) {
    state.SkipWithError("the demo could not be packed");
    return;
  }
  const fs::path data = Demo::Get().root / "data-run";
  for (auto _ : state) {
    fs::remove_all(data);
    auto figures = InChild(DemoJob("run", data, kWholeRunFrames));
    if (!figures || (*figures)[2] != 0 || (*figures)[3] != 1) {
      state.SkipWithError("the demo run failed");
      return;
    }
    state.SetIterationTime((*figures)[4] / 1000.0);
    state.counters["peak_MiB"] = (*figures)[0] / 1024.0;
    state.counters["before_MiB"] = (*figures)[1] / 1024.0;
    state.SetLabel("peak resident memory of a first run's process (before_MiB: before the run)");
  }
}
BENCHMARK(BM_DemoRunPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// A 10,000-frame run with the sub-game installed and running:
// {KiB at frame 1,000, KiB at frame 10,000, frames run, frame the sub-game started (-1: never)}.
std::vector<double> LongRun(const Job& job) {
  LogWatch container(kContainerStart), subGame(kSubGameStart);
  Arbo::Runner runner(OptionsOf(job));
  std::string error;
  if (!runner.Start(error)) return {0, 0, 0, 0};
  bool keptRunning = false;
  double settled = 0, subGameFrame = -1;
  while (runner.Step()) {
    if (subGameFrame < 0 && subGame.Seen()) subGameFrame = Engine::Time::frameCount();
    // The demo quits a while after the sub-game started; this run keeps it going.
    if (!keptRunning && container.Seen()) {
      if (XLuaManagerMain* host = XLuaManagerMain::Instance())
        host->SafeDoString("Demo.AfterFrames = function() end", true);
      keptRunning = true;
    }
    // The first sample waits for the sub-game too: unpaced frames outrun the
    // real-time download on a fast machine.
    if (settled == 0 && subGameFrame >= 0 && Engine::Time::frameCount() >= std::max<double>(kSettledFrame, subGameFrame + 100))
      settled = StatusKiB("VmRSS");
  }
  return {settled, StatusKiB("VmRSS"), static_cast<double>(Engine::Time::frameCount()), subGameFrame};
}

void BM_DemoMemoryGrowth10kFrames(benchmark::State& state) {
  if (!Demo::Get().ready) {
    state.SkipWithError("the demo could not be packed");
    return;
  }
  const fs::path data = Demo::Get().root / "data-long";
  fs::remove_all(data);
  // A first run installs the sub-game; the long run starts it without a download.
  auto installed = InChild(DemoJob("run", data, kWholeRunFrames));
  if (!installed || (*installed)[2] != 0) {
    state.SkipWithError("the installing run failed");
    return;
  }
  for (auto _ : state) {
    const auto begin = Clock::now();
    auto figures = InChild(DemoJob("long", data, kLongRunFrames));
    // The sub-game must be up before the first sample, so the growth is that of a steady run.
    if (!figures || (*figures)[2] != kLongRunFrames || (*figures)[3] < 0 || (*figures)[3] >= kLongRunFrames - kSettledFrame) {
      const std::string seen = figures ? " (frames run " + Engine::Format::Double((*figures)[2]) + ", sub-game at frame " +
                                             Engine::Format::Double((*figures)[3]) + ")"
                                       : " (no figures)";
      state.SkipWithError(("the long run did not run the sub-game for its last 9,000 frames" + seen).c_str());
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
    const double growth = (*figures)[1] - (*figures)[0];
    state.counters["growth_KiB"] = growth;
    state.counters["rss_MiB"] = (*figures)[1] / 1024.0;
    state.counters["subgame_frame"] = (*figures)[3];
    state.SetLabel("resident growth from frame 1,000 (or 100 after the sub-game started) to 10,000 (target < " + Engine::Format::Fixed(kGrowthKiBTarget, 0) +
                   " KiB): " + (growth < kGrowthKiBTarget ? "ok" : "OVER"));
  }
}
BENCHMARK(BM_DemoMemoryGrowth10kFrames)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// ---------------------------------------------------------------- the child side

// One job of a child process; its figures go to the parent through the inherited pipe.
void BM_DemoChild(benchmark::State& state) {
  Job job{Env(kChildMode), Env("ARBO_DEMO_APP"), Env("ARBO_DEMO_DATA"), Env("ARBO_DEMO_SERVER"), 0};
  int fd = -1;
  if (!Engine::Format::TryParseInt(Env("ARBO_DEMO_FRAMES"), job.maxFrames) ||
      !Engine::Format::TryParseInt(Env("ARBO_DEMO_FD"), fd)) {
    state.SkipWithError("bad job");
    return;
  }
  using JobFn = std::vector<double> (*)(const Job&);
  const struct {
    const char* mode;
    JobFn run;
  } kJobs[] = {{"boot", &BootToGameMainStart}, {"run", &WholeRun}, {"long", &LongRun}};
  std::vector<double> figures;
  for (auto _ : state)
    for (const auto& j : kJobs)
      if (job.mode == j.mode) figures = j.run(job);
  const ssize_t size = static_cast<ssize_t>(figures.size() * sizeof(double));
  if (figures.empty() || write(fd, figures.data(), static_cast<size_t>(size)) != size) std::exit(1);
  close(fd);
}
// Only a child process (started by InChild) has it.
const bool kChildRegistered = std::getenv(kChildMode) != nullptr &&
                              benchmark::RegisterBenchmark("BM_DemoChild", BM_DemoChild)->Iterations(1) != nullptr;

}  // namespace
