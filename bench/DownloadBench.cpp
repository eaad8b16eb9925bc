// The resumable download against curl -o from the same local server, a resume after
// a cut at 90 %, and the speed limit.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "bench/BenchFiles.h"
#include "content/downloads/WebRequestDownload.h"
#include "engine/core/Runtime.h"
#include "tests/support/TestHttpServer.h"

namespace {

using namespace ArboBench;
namespace fs = std::filesystem;

// One folder served on 127.0.0.1 for the whole run.
struct Site {
  // Source and destination are separate folders, so clearing a finished download never touches the
  // file being served.
  fs::path www = BenchDir() / "download-www";
  fs::path out = BenchDir() / "download-out";
  // 536,870,912 bytes at scale 1; a scale of 0.0625 gives 32 MiB.
  uint64_t bigSize = ScaledMiB(512.0);
  // 400 KB/s for 10 s.
  uint64_t limitedSize = static_cast<uint64_t>(400.0 * 1024 * 10 * FileScale());
  // At scale 1 this is 4,096,000 bytes. A smaller scale shortens the run in proportion: 0.0625
  // gives 256,000 bytes, about 0.6 s at the limit.
  std::unique_ptr<ArboTest::TestHttpServer> server;

  Site() {
    fs::create_directories(www);
    fs::create_directories(out);
    WriteData(www / "big.bin", bigSize, 11, false);
    WriteData(www / "limited.bin", limitedSize, 12, false);
    server = std::make_unique<ArboTest::TestHttpServer>(www);
  }
  // Removes the finished file and the partial one, since either could let the next run start from
  // earlier data. A file that does not exist is no error here.
  void Clear(const std::string& name) const {
    fs::remove(out / name);
    fs::remove(out / (name + ".download"));
  }
};

Site& TheSite() {
  // Built on first use. BenchDir() finishes its own static during this construction or earlier, so
  // at exit the site, with its server, is destroyed before the folder is deleted.
  static Site site;
  return site;
}

// Runs one download to its end, stepping frames as the app would.
WebRequestDownload::ErrorCodeEnum Download(const std::string& name, int64_t speedLimit = 0) {
  // The runtime and the download object are new on each call, so a resume has to start from what
  // the previous call left on disk.
  Engine::Runtime runtime;
  WebRequestDownload d(TheSite().server->Url("/"));
  d.Start(TheSite().out.string(), name, 0, nullptr, nullptr, speedLimit);
  while (!d.isDone()) {
    runtime.Step();
    // The short sleep keeps the waiting loop from spinning, at the price of noticing the end about
    // a millisecond late.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return d.errorCode.load();
}

void BM_WebRequestDownload512MiB(benchmark::State& state) {
  Site& site = TheSite();
  for (auto _ : state) {
    state.PauseTiming();
    site.Clear("big.bin");
    state.ResumeTiming();
    // The size is compared as well as the error code, so a short file does not count as a success.
    if (Download("big.bin") != ErrorCodeEnum::None || fs::file_size(site.out / "big.bin") != site.bigSize) {
      state.SkipWithError("the download failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * site.bigSize));
}
// Real time is needed because this thread mostly sleeps while data moves; its CPU time would say
// little about the download.
BENCHMARK(BM_WebRequestDownload512MiB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_CurlTool512MiB(benchmark::State& state) {
  Site& site = TheSite();
  const std::string command = "curl -s -o " + Quoted(site.out / "curl.bin") + " " + site.server->Url("/big.bin");
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(site.out / "curl.bin");
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("curl failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * site.bigSize));
}
BENCHMARK(BM_CurlTool512MiB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Cut at 90 %, then resumed: the second run must fetch only the last 10 %.
void BM_ResumeAfterCutAt90Percent(benchmark::State& state) {
  Site& site = TheSite();
  // Division comes first, so the cut rounds down: 536,870,912 bytes give a cut at 483,183,819 and
  // leave 53,687,093.
  const uint64_t cut = site.bigSize / 10 * 9;
  uint64_t resumed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    site.Clear("big.bin");
    site.server->CutAfter("/big.bin", cut);
    // The result is ignored on purpose: this run only has to leave a partial file. Reset() must
    // follow it, or the timed run would meet the same cut.
    Download("big.bin");
    site.server->Reset("/big.bin");
    // Read after the cut run, so the difference taken below counts only what the second run was
    // sent.
    const uint64_t before = site.server->BytesSent("/big.bin");
    state.ResumeTiming();
    if (Download("big.bin") != ErrorCodeEnum::None || fs::file_size(site.out / "big.bin") != site.bigSize) {
      state.SkipWithError("the resumed download failed");
      break;
    }
    resumed = site.server->BytesSent("/big.bin") - before;
  }
  state.counters["resumed_bytes"] = static_cast<double>(resumed);
  state.counters["rest_bytes"] = static_cast<double>(site.bigSize - cut);
  // An exact match is required: starting over would send the whole file and give 0. A failed run
  // also gives 0, as resumed is never set.
  state.counters["only_the_rest"] = resumed == site.bigSize - cut ? 1 : 0;
}
BENCHMARK(BM_ResumeAfterCutAt90Percent)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// 400 KB/s: the measured rate, and whether it is within 10 % of the limit.
void BM_SpeedLimit400KBps(benchmark::State& state) {
  Site& site = TheSite();
  double rate = 0;
  for (auto _ : state) {
    state.PauseTiming();
    site.Clear("limited.bin");
    state.ResumeTiming();
    auto begin = std::chrono::steady_clock::now();
    if (Download("limited.bin", 400) != ErrorCodeEnum::None) {
      state.SkipWithError("the limited download failed");
      break;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // 4,096,000 bytes are 4000 KB, so a run of 10 s gives 400.
    rate = static_cast<double>(site.limitedSize) / 1024.0 / seconds;
  }
  state.counters["KB_per_s"] = rate;
  // Both ends, 360 and 440, count as within the limit. After a failure the rate is still 0, which
  // reports 0.
  state.counters["within_10_percent"] = rate >= 360 && rate <= 440 ? 1 : 0;
}
BENCHMARK(BM_SpeedLimit400KBps)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
