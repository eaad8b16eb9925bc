// Fonts from files, packages and the system, their fallbacks, bold and rasterised glyphs.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/Resources.h"
#include "engine/ui/text/FontFace.h"
#include "tests/engine/ui/text/TextFixture.h"
#include "tests/support/ZipFixture.h"

namespace TextTest {
namespace {

using Engine::Font;
using Engine::FontStyle;

// Adds to the text fixture what loading fonts from files needs, with helpers for log lines and
// file contents.
class FontTest : public TextFixture {
 protected:
  void SetUp() override {
    TextFixture::SetUp();
    Font::RegisterFileKinds();
  }
  // Counts the error lines that hold both texts, in either order. Tests compare it with exactly 1,
  // so a message logged twice fails as well as a missing one.
  int ErrorsWith(const std::string& a, const std::string& b) const {
    int n = 0;
    for (const auto& line : LogOf(Engine::LogLevel::Error))
      if (line.find(a) != std::string::npos && line.find(b) != std::string::npos) ++n;
    return n;
  }
  // Built from iterators, so zero bytes inside a font file are kept and do not end the string.
  std::string FileText(const char* path) const {
    auto bytes = FileBytes(path);
    return {bytes.begin(), bytes.end()};
  }
};

TEST_F(FontTest, AFontFileThatDoesNotDecodeIsNoneWithAnError) {
  // Empty data, readable text and a stub of six bytes must all end the same way: null and one
  // error naming the path.
  const std::vector<std::vector<uint8_t>> broken = {
      {}, {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'}, {0x00, 0x01, 0x00, 0x00, 0x00, 0x0C}};
  for (size_t i = 0; i < broken.size(); ++i) {
    // The log is cleared each round because every round uses the same path, and earlier errors
    // would be counted again.
    ClearLog();
    EXPECT_EQ(Font::FromBytes("Bad", broken[i], "pack/Bad.ttf"), nullptr) << i;
    EXPECT_EQ(ErrorsWith("Cannot read \"pack/Bad.ttf\": ", ""), 1) << i;
  }
  // Half a real font is refused too, never drawn as a placeholder.
  auto half = FileBytes(kDejaVuSans);
  // Keeps the first 64th of the bytes, so a file of 640,000 would be cut to 10,000: a real
  // beginning with nearly all the rest gone.
  half.resize(half.size() / 64);
  ClearLog();
  EXPECT_EQ(Font::FromBytes("Half", half, "pack/Half.ttf"), nullptr);
  EXPECT_EQ(ErrorsWith("Cannot read \"pack/Half.ttf\"", ""), 1);

  WriteAppFile("Resources/Fonts/Bad.ttf", "garbage");
  ClearLog();
  EXPECT_EQ(Engine::Resources::Load<Font>("Fonts/Bad"), nullptr);
  // Load() was given neither the folder nor the extension, yet the error names the full file, so a
  // reader of the log can find it.
  EXPECT_EQ(ErrorsWith("Cannot read \"Resources/Fonts/Bad.ttf\"", ""), 1);
}

TEST_F(FontTest, FontFilesLoadByNameFromTheResourcesAndFromPackages) {
  WriteAppFile("Resources/Fonts/Serif.ttf", FileText(kDejaVuSerif));
  // copy_file() makes no folders, so it relies on Resources/Fonts being there from the write
  // above.
  std::filesystem::copy_file(kMicroHei, mAppDir / "Resources/Fonts/Hei.ttc");
  auto serif = Engine::Resources::Load<Font>("Fonts/Serif");
  ASSERT_NE(serif, nullptr);
  EXPECT_EQ(serif->GetName(), "Serif");
  EXPECT_EQ(serif->familyName(), "DejaVu Serif");
  EXPECT_EQ(Engine::Resources::Load<Font>("Fonts/Serif"), serif);  // shared while held
  auto hei = Engine::Resources::Load<Font>("Fonts/Hei");
  ASSERT_NE(hei, nullptr);
  EXPECT_EQ(hei->familyName(), "WenQuanYi Micro Hei");  // a collection's first face
  EXPECT_TRUE(Engine::Resources::Exists("Fonts/Hei"));
  // A name without an extension stands for these files, listed in this order.
  EXPECT_EQ(Engine::Resources::CandidateFiles("Fonts/Serif", Font::StaticType()),
            (std::vector<std::string>{"Fonts/Serif.ttf", "Fonts/Serif.otf", "Fonts/Serif.ttc"}));

  const auto file = mRoot / "packages" / "mainapp_fonts";
  ArboTest::WritePackage(file, "mainapp_fonts", {{"Assets/MainApp/Fonts/Title.ttf", FileText(kDejaVuSerif)}});
  auto bundle = Engine::AssetBundle::LoadFromFile(file.string());
  ASSERT_NE(bundle, nullptr);
  // The asset is asked for by its bare file name, without the folders or the extension it has in
  // the package.
  auto title = bundle->LoadAsset<Font>("Title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->GetName(), "Title");
  EXPECT_EQ(title->familyName(), "DejaVu Serif");
  EXPECT_TRUE(title->HasCharacter(U'A'));
}

TEST_F(FontTest, SystemFontsAreSharedAndAnUnknownOneIsNone) {
  EXPECT_EQ(Font::System("DejaVu Sans"), mSans);
  EXPECT_EQ(mSans->familyName(), "DejaVu Sans");
  // The families depend on the machine, so the test fixes no list; it asks that each one listed
  // loads and reports the very name it was listed under.
  for (const auto& family : Font::SystemFamilies()) {
    auto font = Font::System(family);
    ASSERT_NE(font, nullptr) << family;
    EXPECT_EQ(font->familyName(), family);
  }
  EXPECT_EQ(Font::System("Comic Neue"), nullptr);
  EXPECT_EQ(ErrorsWith("Font: no system font \"Comic Neue\"", ""), 1);
}

TEST_F(FontTest, ChineseInALatinFontIsDrawnFromTheChineseFace) {
  auto latin = Font::FromBytes("Latin", FileBytes(kDejaVuSerif), "test");
  ASSERT_NE(latin, nullptr);
  // HasCharacter() answers for the font's own face only. It is false here although Find() below
  // does get the character, from a fallback face.
  EXPECT_FALSE(latin->HasCharacter(U'中'));
  Engine::SizedFont& sized = latin->At(24, FontStyle::Normal);
  EXPECT_EQ(sized.Find(U'A').face->familyName(), "DejaVu Serif");
  // The fallback is chosen per character, not per script: this face has the Cyrillic letter, so it
  // is used.
  EXPECT_EQ(sized.Find(U'Ж').face->familyName(), "DejaVu Serif");
  EXPECT_EQ(sized.Find(U'中').face->familyName(), "WenQuanYi Micro Hei");
  EXPECT_NE(sized.Find(U'中').index, 0u);

  // Laid out, both scripts show, the Chinese glyphs with the Chinese face's pixels.
  Engine::TextGenerationSettings s = Settings(24, 400, 100);
  s.font = latin;
  Engine::TextGenerator generator;
  const Engine::TextLayout& layout = generator.Populate("Hi 中文", s);
  // Five characters give four quads, since the space has none. Quad 1 is therefore "i" and quad 2
  // the first Chinese glyph.
  ASSERT_EQ(layout.quads.size(), 4u);
  for (const auto& quad : layout.quads) EXPECT_GT(Sum(Shown(layout, quad)), 0);
  // A Chinese glyph is about an em wide, far wider than "i".
  EXPECT_GT(layout.quads[2].max.x - layout.quads[2].min.x, 18.0f);
  EXPECT_GT(layout.quads[2].max.x - layout.quads[2].min.x, 2 * (layout.quads[1].max.x - layout.quads[1].min.x));

  // A character no face has is the own face's missing-glyph box.
  EXPECT_EQ(sized.Find(U'\U0001D11E').index, 0u);
  EXPECT_EQ(sized.Find(U'\U0001D11E').face, sized.Find(U'A').face);
}

TEST_F(FontTest, BoldUsesTheBoldSiblingElseThickerOutlines) {
  Engine::SizedFont& regular = mSans->At(20, FontStyle::Normal);
  Engine::SizedFont& bold = mSans->At(20, FontStyle::Bold);
  // "Book" is the name DejaVu gives its regular style.
  EXPECT_EQ(regular.Find(U'A').face->styleName(), "Book");
  EXPECT_EQ(bold.Find(U'A').face->styleName(), "Bold");
  EXPECT_EQ(bold.Find(U'A').face->familyName(), "DejaVu Sans");
  EXPECT_GT(bold.Find(U'A').advance, regular.Find(U'A').advance);
  // The Chinese fallback has no bold face: the same face, emboldened, so wider and darker.
  EXPECT_EQ(bold.Find(U'中').face, regular.Find(U'中').face);
  EXPECT_GT(bold.Find(U'中').advance, regular.Find(U'中').advance);
  const Engine::Glyph* thin = regular.Rasterise(U'中');
  const Engine::Glyph* thick = bold.Rasterise(U'中');
  ASSERT_TRUE(thin && thick);
  // Sums a glyph's coverage in its font's atlas. A row is as long as the atlas, not the glyph:
  // with an atlas 64 wide and a rectangle at (5, 3), pixel (2, 1) of the glyph is at 4 * 64 + 7 =
  // 263.
  auto ink = [](const Engine::SizedFont& font, const Engine::Glyph& g) {
    long sum = 0;
    const auto& pixels = font.atlas()->texture()->pixels();
    for (int y = 0; y < g.rect.height; ++y)
      for (int x = 0; x < g.rect.width; ++x)
        sum += pixels[static_cast<size_t>(g.rect.y + y) * font.atlas()->width() + g.rect.x + x];
    return sum;
  };
  // At least a tenth more ink is asked for, so rounding at the edges cannot pass for bold.
  EXPECT_GT(ink(bold, *thick), ink(regular, *thin) * 11 / 10);

  // A font read from a file has no sibling: its own outlines, thickened.
  auto serif = Font::FromBytes("Serif", FileBytes(kDejaVuSerif), "test");
  ASSERT_NE(serif, nullptr);
  EXPECT_EQ(serif->At(20, FontStyle::Bold).Find(U'A').face->styleName(), "Book");
  // The style name stays the same, so the wider advance is the sign that the thickening reached
  // the metrics as well as the outline.
  EXPECT_GT(serif->At(20, FontStyle::Bold).Find(U'A').advance, serif->At(20, FontStyle::Normal).Find(U'A').advance);
}

TEST_F(FontTest, AGlyphsCoverageLiesInItsAtlasRectangle) {
  Engine::SizedFont& sized = mSans->At(32, FontStyle::Normal);
  EXPECT_EQ(sized.atlas(), nullptr);  // nothing drawn yet: no atlas
  sized.Find(U'B');
  EXPECT_EQ(sized.atlas(), nullptr);  // measuring draws nothing
  const Engine::Glyph* glyph = sized.Rasterise(U'B');
  ASSERT_NE(glyph, nullptr);
  const Engine::GlyphAtlas& atlas = *sized.atlas();
  EXPECT_EQ(atlas.texture()->format(), Engine::TextureFormat::Alpha8);
  EXPECT_EQ(atlas.texture()->pixels().size(), static_cast<size_t>(atlas.width()) * atlas.height());
  // "B" at 32 px: about 18 x 23 pixels, mostly drawn, standing on the baseline.
  EXPECT_NEAR(glyph->rect.width, 18, 3);
  EXPECT_NEAR(glyph->rect.height, 23, 2);
  EXPECT_NEAR(glyph->top, 23, 1);
  long inside = 0, full = 0;
  for (int y = 0; y < glyph->rect.height; ++y)
    for (int x = 0; x < glyph->rect.width; ++x) {
      const uint8_t v = atlas.texture()->pixels()[static_cast<size_t>(glyph->rect.y + y) * atlas.width() + glyph->rect.x + x];
      inside += v;
      full += v == 255;
    }
  EXPECT_GT(full, 60);
  // The coverage must exceed that of 100 full pixels, out of the roughly 18 * 23 = 414 in the
  // rectangle.
  EXPECT_GT(inside, 255L * 100);
  // "B" is the only glyph in this atlas so far, so the sum over the whole texture must equal the
  // sum over its rectangle. Rasterising another glyph earlier would break this check.
  long total = 0;
  for (uint8_t v : atlas.texture()->pixels()) total += v;
  EXPECT_EQ(total, inside);  // nothing outside its rectangle
  // Drawn once: asking again rasterises nothing new.
  const uint64_t version = atlas.version();
  EXPECT_EQ(sized.Rasterise(U'B'), glyph);
  // Inserting a glyph raises the version, so an unchanged one shows that the second call wrote no
  // pixels.
  EXPECT_EQ(atlas.version(), version);
  // A space draws nothing.
  EXPECT_EQ(sized.Rasterise(U' '), nullptr);
  EXPECT_GT(sized.Find(U' ').advance, 5.0f);
}

TEST_F(FontTest, KerningNarrowsPairsTheFaceKerns) {
  Engine::SizedFont& sized = mSans->At(40, FontStyle::Normal);
  // Both references are used to the end of the test, after more glyphs have been looked up, so
  // Find() must not move the glyphs it has already handed out.
  const Engine::Glyph& a = sized.Find(U'A');
  const Engine::Glyph& v = sized.Find(U'V');
  // Kerning is in pixels at this size and negative when the pair moves closer, so it is added to
  // the advance.
  EXPECT_LT(sized.Kerning(a, v), -1.0f);
  EXPECT_LT(sized.Kerning(sized.Find(U'T'), sized.Find(U'o')), -1.0f);
  EXPECT_EQ(sized.Kerning(sized.Find(U'l'), sized.Find(U'l')), 0.0f);
  // Across faces nothing is kerned.
  EXPECT_EQ(sized.Kerning(a, sized.Find(U'中')), 0.0f);

  Engine::TextGenerator generator;
  auto s = Settings(40, 1000, 100);
  const float pair = generator.GetPreferredWidth("AV", s);
  // The width must be both advances plus the kerning: advances of 27 each and a kerning of -3,
  // say, would give 51. The last check fails if the layout leaves the kerning out.
  EXPECT_NEAR(pair, a.advance + v.advance + sized.Kerning(a, v), 0.01f);
  EXPECT_LT(pair, a.advance + v.advance - 1.0f);
}

}  // namespace
}  // namespace TextTest
