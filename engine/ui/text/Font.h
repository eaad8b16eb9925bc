#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/EnumNames.h"
#include "engine/ui/text/SizedFont.h"

namespace Engine {

class FontFace;

enum class FontStyle : int32_t { Normal = 0, Bold = 1 };
constexpr auto EnumNamesOf(FontStyle) {
  using enum FontStyle;
  return EnumTable<FontStyle>({{Normal, "Normal"}, {Bold, "Bold"}});
}

// A font: one TrueType or OpenType face, from a font file (".ttf", ".otf", or the first
// face of a ".ttc" collection, in the built-in resources or a content package) or from
// the system's fonts. A character its face lacks is drawn by the first fallback that
// has it: DejaVu Sans (Latin, Greek, Cyrillic), then WenQuanYi Micro Hei (Chinese).
// Bold uses the face's bold sibling where the system font has one (DejaVu Sans Bold),
// otherwise thickened outlines. Glyphs and atlases are kept per pixel size and style.
// Made on any thread; used (At, glyphs, layout) on the main thread.
class Font final : public Asset {
  ARBO_TYPE(Font, Asset)
 public:
  ~Font() override;

  // The face in a font file's bytes; none, with the error
  // `Cannot read "<source>": <reason>`, when FreeType cannot read it.
  static std::shared_ptr<Font> FromBytes(const std::string& name, std::vector<uint8_t> bytes,
                                         const std::string& source);
  // A system font by family name (SystemFamilies); none, with an error, when the name
  // is unknown or its file is not installed. The same font answers while it is held.
  static std::shared_ptr<Font> System(const std::string& family);
  static std::vector<std::string> SystemFamilies();
  // The family texts fall back to when they name no font: DejaVu Sans.
  static constexpr const char* kDefaultFamily = "DejaVu Sans";

  // Lets Resources and content packages load ".ttf", ".otf" and ".ttc" files as
  // fonts. For the whole process; RegisterEngineTypes calls it.
  static void RegisterFileKinds();

  const std::string& familyName() const;
  // The font's own face has a glyph for the character (the fallbacks aside).
  bool HasCharacter(char32_t character) const;
  // The font at a pixel size (clamped to 1..kMaxPixelSize) and style, made on first use.
  SizedFont& At(int pixelSize, FontStyle style);
  static constexpr int kMaxPixelSize = 512;

  // The first and largest side of the glyph atlases made from now on.
  void SetAtlasSides(int initialSide, int maxSide);

 private:
  Font() = default;
  std::vector<FaceLink> Chain(FontStyle style) const;

  std::unique_ptr<FontFace> mOwned;     // a face read from bytes
  FontFace* mFace = nullptr;            // mOwned, or a system face (kept for the process)
  FontFace* mBoldFace = nullptr;        // a system bold sibling, or none
  std::map<std::pair<int, FontStyle>, std::unique_ptr<SizedFont>> mSizes;
  int mAtlasInitialSide = GlyphAtlas::kInitialSide;
  int mAtlasMaxSide = GlyphAtlas::kMaxSide;
};

}  // namespace Engine
