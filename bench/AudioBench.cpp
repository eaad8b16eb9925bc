// Loading a 60 s Ogg Vorbis clip (it streams, so only its header is read) against
// decoding the same file whole with libsndfile. The clip is written here, with
// libsndfile, so the run needs no fixture.
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/BenchFiles.h"
#include "engine/audio/AudioClip.h"
#include "tests/support/TestSounds.h"

namespace {

const std::filesystem::path& Ogg60s() {
  static const std::filesystem::path path = [] {
    const auto file = ArboBench::BenchDir() / "music60s.ogg";
    // A chord, so the coder has something to keep.
    const std::string bytes = ArboTest::SoundBytes(ArboTest::SoundFormat::Ogg, 2, 44100, 60 * 44100, [](int64_t f, int c) {
      const double t = static_cast<double>(f) / 44100;
      return static_cast<float>(0.3 * std::sin(2 * M_PI * (c ? 330 : 220) * t) + 0.2 * std::sin(2 * M_PI * 554 * t));
    });
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }();
  return path;
}

std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

static void BM_AudioClipLoadOgg60s(benchmark::State& state) {
  const auto& path = Ogg60s();
  for (auto _ : state) {
    std::string error;
    auto clip = Engine::AudioClip::FromBytes("music60s", ReadAll(path), error);
    if (!clip || clip->loadType() != Engine::AudioClipLoadType::Streaming) state.SkipWithError("the clip did not load as a stream");
    benchmark::DoNotOptimize(clip.get());
  }
}
BENCHMARK(BM_AudioClipLoadOgg60s)->Unit(benchmark::kMillisecond);

static void BM_DecodeOgg60sWhole(benchmark::State& state) {
  const auto& path = Ogg60s();
  std::vector<float> block(4096 * 2);
  for (auto _ : state) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
      state.SkipWithError("libsndfile cannot open the clip");
      break;
    }
    sf_count_t frames = 0;
    for (sf_count_t read; (read = sf_readf_float(file, block.data(), 4096)) > 0;) frames += read;
    sf_close(file);
    benchmark::DoNotOptimize(frames);
  }
}
BENCHMARK(BM_DecodeOgg60sWhole)->Unit(benchmark::kMillisecond);
