// File digests and LZMA decoding against the outside tools on the same files,
// and the peak memory of a child process doing the same work on a small and a
// large file.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchFiles.h"
#include "engine/core/Format.h"
#include "framework/files/CryptUtils.h"

namespace {

using namespace ArboBench;
namespace fs = std::filesystem;

fs::path RandomFile(const std::string& name, double mib) {
  fs::path path = BenchDir() / name;
  if (!fs::exists(path)) WriteData(path, ScaledMiB(mib), 11, false);
  return path;
}

// A package-like file in the LZMA layout, written by our encoder.
fs::path LzmaFile(const std::string& name, double mib) {
  fs::path path = BenchDir() / name;
  if (!fs::exists(path)) {
    fs::path raw = BenchDir() / (name + ".raw");
    WriteData(raw, ScaledMiB(mib), 12, true);
    CryptUtils::CompressFileLZMA(raw.string(), path.string());
    fs::remove(raw);
  }
  return path;
}

// The same kind of file made by xz at preset 0 with our 4 MiB dictionary
// (length unknown, end marker): quick to make at 512 MiB, and the decoder's
// memory does not depend on the encoder.
fs::path XzLzmaFile(const std::string& name, double mib) {
  fs::path path = BenchDir() / name;
  if (!fs::exists(path)) {
    fs::path raw = BenchDir() / (name + ".raw");
    WriteData(raw, ScaledMiB(mib), 13, true);
    if (std::system(("xz --format=lzma --lzma1=preset=0,dict=4MiB -c " + Quoted(raw) + " > " + Quoted(path)).c_str()) != 0) fs::remove(path);
    fs::remove(raw);
  }
  return path;
}

void RunTool(benchmark::State& state, const std::string& command) {
  if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
}

void SetBytes(benchmark::State& state, const fs::path& file) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(file)));
}

// ---- MD5 and CRC-32 of a 256 MiB file

void BM_Md5FromFile(benchmark::State& state) {
  fs::path file = RandomFile("hash.bin", 256);
  for (auto _ : state) benchmark::DoNotOptimize(CryptUtils::Md5FromFile(file.string()));
  SetBytes(state, file);
}
BENCHMARK(BM_Md5FromFile)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_Md5sumTool(benchmark::State& state) {
  fs::path file = RandomFile("hash.bin", 256);
  for (auto _ : state) RunTool(state, "md5sum " + Quoted(file) + " > /dev/null");
  SetBytes(state, file);
}
BENCHMARK(BM_Md5sumTool)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_CRC32FromFile(benchmark::State& state) {
  fs::path file = RandomFile("hash.bin", 256);
  for (auto _ : state) benchmark::DoNotOptimize(CryptUtils::CRC32FromFile(file.string()));
  SetBytes(state, file);
}
BENCHMARK(BM_CRC32FromFile)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// zlib's crc32 over the same bytes already in memory: no reading at all.
void BM_ZlibCrc32InMemory(benchmark::State& state) {
  fs::path file = RandomFile("hash.bin", 256);
  std::vector<char> bytes(fs::file_size(file));
  std::ifstream(file, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  for (auto _ : state)
    benchmark::DoNotOptimize(crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
  SetBytes(state, file);
}
BENCHMARK(BM_ZlibCrc32InMemory)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// ---- LZMA decoding of a 64 MiB file

void BM_DecompressFileLZMA(benchmark::State& state) {
  fs::path in = LzmaFile("package.lzma", 64), out = BenchDir() / "package.ours";
  for (auto _ : state) {
    if (!CryptUtils::DecompressFileLZMA(in.string(), out.string())) state.SkipWithError("decoding failed");
    state.PauseTiming();
    fs::remove(out);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ScaledMiB(64)));
}
BENCHMARK(BM_DecompressFileLZMA)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_XzDecodeTool(benchmark::State& state) {
  fs::path in = LzmaFile("package.lzma", 64), out = BenchDir() / "package.xz";
  for (auto _ : state) {
    RunTool(state, "xz --format=lzma -d -c " + Quoted(in) + " > " + Quoted(out));
    state.PauseTiming();
    fs::remove(out);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ScaledMiB(64)));
}
BENCHMARK(BM_XzDecodeTool)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// ---- peak memory of a child doing the work (its VmHWM), reported as the
// iteration's "time" (1 s per GB) so that the ratio table can compare sizes.

long ChildPeakKiB(const std::string& op, const fs::path& in, const fs::path& out) {
  std::string command = std::string(ARBO_PEAK_MEMORY_TOOL) + " " + op + " " + Quoted(in) + " " + Quoted(out);
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return -1;
  long kib = -1;
  if (std::fscanf(pipe, "%ld", &kib) != 1) kib = -1;
  return ::pclose(pipe) == 0 ? kib : -1;
}

void PeakMemory(benchmark::State& state, const std::string& op, double mib) {
  std::string size = Engine::Format::Int(static_cast<int>(mib));
  fs::path in = op == "lzma-decode" ? XzLzmaFile("peak" + size + ".lzma", mib) : RandomFile("peak" + size + ".bin", mib);
  fs::path out = BenchDir() / "peak.out";
  long kib = 0;
  for (auto _ : state) {
    kib = ChildPeakKiB(op, in, out);
    if (kib < 0) state.SkipWithError(("the child failed: " + op).c_str());
    state.SetIterationTime(static_cast<double>(kib) * 1024 / 1e9);
  }
  fs::remove(out);
  state.counters["peak_MiB"] = static_cast<double>(kib) / 1024;
  state.counters["file_MiB"] = static_cast<double>(ScaledMiB(mib)) / (1024 * 1024);
  std::printf("peak memory of %s over %.0f MiB: %.1f MiB\n", op.c_str(), state.counters["file_MiB"].value,
              static_cast<double>(kib) / 1024);
}

const bool kPeakRegistered = [] {
  for (const char* op : {"md5", "crc32", "lzma-decode"})
    for (double mib : {64.0, 512.0})
      benchmark::RegisterBenchmark(
          ("BM_PeakMemory/" + std::string(op) + "/" + Engine::Format::Int(static_cast<int>(mib))).c_str(),
          [op, mib](benchmark::State& s) { PeakMemory(s, op, mib); })
          ->UseManualTime()
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
