// Loading one asset out of a loaded content package against reading the same bytes
// from a plain file.
#include <benchmark/benchmark.h>
#include <zip.h>

#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchFiles.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Runtime.h"

namespace {

using namespace ArboBench;
namespace fs = std::filesystem;

constexpr uint64_t kAssetSize = 1 << 20;

// The 1 MiB file and a package holding the same bytes stored, as the packer writes it.
struct Files {
  fs::path plain = BenchDir() / "big.bytes";
  fs::path package = BenchDir() / "mainapp_bench";
  Files() {
    WriteData(plain, kAssetSize, 7, false);
    std::string index = R"({"name": "mainapp_bench", "assets": {"assets/bench/big.bytes": "Assets/Bench/Big.bytes"}})";
    int error = 0;
    zip_t* zip = zip_open(package.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    zip_source_t* big = zip_source_file(zip, plain.c_str(), 0, -1);
    zip_int64_t at = zip_file_add(zip, "assets/bench/big.bytes", big, 0);
    zip_set_file_compression(zip, static_cast<zip_uint64_t>(at), ZIP_CM_STORE, 0);
    zip_file_add(zip, "__package.json", zip_source_buffer(zip, index.data(), index.size(), 0), 0);
    zip_close(zip);
  }
};
const Files& TheFiles() {
  static const Files files;
  return files;
}

void BM_PlainFileRead1MiB(benchmark::State& state) {
  const fs::path& plain = TheFiles().plain;
  for (auto _ : state) {
    std::ifstream in(plain, std::ios::binary | std::ios::ate);
    std::vector<uint8_t> bytes(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(BM_PlainFileRead1MiB)->Unit(benchmark::kMicrosecond);

void BM_PackageLoadAsset1MiB(benchmark::State& state) {
  Engine::Runtime runtime;
  auto bundle = Engine::AssetBundle::LoadFromFile(TheFiles().package.string());
  if (!bundle) {
    state.SkipWithError("the package does not load");
    return;
  }
  for (auto _ : state) {
    // Nothing holds the asset between loads, so each one reads the entry again.
    auto asset = bundle->LoadAsset<Engine::TextAsset>("Assets/Bench/Big.bytes");
    if (!asset || asset->bytes().size() != kAssetSize) state.SkipWithError("the asset does not load");
    benchmark::DoNotOptimize(asset.get());
  }
  bundle->Unload(true);
}
BENCHMARK(BM_PackageLoadAsset1MiB)->Unit(benchmark::kMicrosecond);

}  // namespace
