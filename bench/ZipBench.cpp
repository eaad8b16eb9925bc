// Unpacking a 2,000-file archive here and with unzip.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchFiles.h"
#include "engine/core/Format.h"
#include "framework/files/ZipHelper.h"

namespace {

using namespace ArboBench;
namespace fs = std::filesystem;

// Files of 1 to 16 KiB in 40 folders, packed by our packer.
const fs::path& Archive() {
  // Built once, on the first call, and shared by both benchmarks. They call this before their
  // loops, so packing is not timed.
  static const fs::path archive = [] {
    fs::path src = BenchDir() / "zipsrc", out = BenchDir() / "files.zip";
    int count = ScaledCount(2000);
    for (int i = 0; i < count; ++i) {
      fs::path folder = src / ("folder" + Engine::Format::Int(i % 40));
      fs::create_directories(folder);
      // The size follows from the index, so runs repeat: file 1 has 1024 + 7919 = 8943 bytes, file
      // 2 has 1024 + 15838 % 15360 = 1502.
      WriteData(folder / ("file" + Engine::Format::Int(i) + ".txt"), 1024 + (i * 7919) % (15 * 1024), i, true);
    }
    ZipHelper::CreateZip(src.string(), out.string());
    fs::remove_all(src);
    return out;
  }();
  return archive;
}

void BM_UnzipFile2000(benchmark::State& state) {
  const fs::path& archive = Archive();
  fs::path dest = BenchDir() / "unzip-ours";
  for (auto _ : state) {
    if (!ZipHelper::UnzipFile(archive.string(), dest.string() + "/")) state.SkipWithError("unpacking failed");
    // Removing the output is not timed, and the next iteration again unpacks into a missing
    // folder.
    state.PauseTiming();
    fs::remove_all(dest);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_UnzipFile2000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_UnzipTool2000(benchmark::State& state) {
  const fs::path& archive = Archive();
  fs::path dest = BenchDir() / "unzip-tool";
  // With -o the tool overwrites without asking; a prompt over leftover files would hang the run.
  const std::string command = "unzip -q -o " + Quoted(archive) + " -d " + Quoted(dest);
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("unzip failed");
    state.PauseTiming();
    fs::remove_all(dest);
    state.ResumeTiming();
  }
}
// Wall time, because the work happens in a child process whose CPU time is not this one's.
BENCHMARK(BM_UnzipTool2000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
