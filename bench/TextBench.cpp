// A 10,000-character text: its layout against its redraw, the unchanged call the UI
// makes every frame.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/ui/text/Font.h"
#include "engine/ui/text/TextGenerator.h"

namespace {

// Words of Latin and Chinese with some rich-text spans, 10,000 characters in all.
std::string LongText() {
  const std::string pieces[] = {"The quick brown fox ", "<color=#FF8000>jumps</color> over ", "the lazy dog. ",
                                "<b>小狐狸</b>跳过了懒狗，", "<size=24>Hello</size> world! ", "我们一起玩吧。"};
  std::string text;
  size_t characters = 0;
  for (size_t i = 0; characters < 10000; ++i) {
    const std::string& piece = pieces[i % std::size(pieces)];
    for (size_t at = 0; at < piece.size() && characters < 10000; ++at) {
      text += piece[at];
      // Count characters, not bytes: continuation bytes do not start one.
      if ((static_cast<unsigned char>(piece[at]) & 0xC0) != 0x80) ++characters;
    }
  }
  return text;
}

Engine::TextGenerationSettings Settings() {
  Engine::TextGenerationSettings s;
  s.font = Engine::Font::System(Engine::Font::kDefaultFamily);
  s.fontSize = 18;
  s.rect = {-400, -3000, 800, 6000};
  s.alignment = Engine::TextAnchor::UpperCenter;
  return s;
}

}  // namespace

static void BM_TextLayout10k(benchmark::State& state) {
  const std::string text = LongText();
  const auto settings = Settings();
  Engine::TextGenerator generator;
  generator.Populate(text, settings);  // glyphs rasterised once, as after the first frame
  for (auto _ : state) {
    generator.Invalidate();
    benchmark::DoNotOptimize(generator.Populate(text, settings).quads.data());
  }
}
BENCHMARK(BM_TextLayout10k)->Unit(benchmark::kMicrosecond);

static void BM_TextRedraw10k(benchmark::State& state) {
  const std::string text = LongText();
  const auto settings = Settings();
  Engine::TextGenerator generator;
  generator.Populate(text, settings);
  for (auto _ : state) benchmark::DoNotOptimize(generator.Populate(text, settings).quads.data());
}
BENCHMARK(BM_TextRedraw10k)->Unit(benchmark::kMicrosecond);
