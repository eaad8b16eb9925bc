#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct FT_FaceRec_;
struct FT_GlyphSlotRec_;

namespace Engine {

// One FreeType face: a font file's bytes (or a system file) and the size it is set to.
// Made and freed on any thread (FreeType's library calls are serialised here); the
// glyph calls change the face's state, so one thread at a time uses a face: the main
// thread, where text is laid out.
class FontFace {
 public:
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  // Face index of a collection (.ttc); none with FreeType's reason in error.
  static std::unique_ptr<FontFace> FromBytes(std::shared_ptr<const std::vector<uint8_t>> bytes, int index,
                                             std::string& error);
  static std::unique_ptr<FontFace> FromFile(const std::string& path, int index, std::string& error);

  const std::string& familyName() const { return mFamily; }
  const std::string& styleName() const { return mStyle; }
  // The face's own design is bold, so bold text needs no emboldening.
  bool isBold() const;
  bool hasKerning() const;
  // 0 when the face has no glyph for the character.
  uint32_t GlyphIndex(char32_t character) const;

  // The size in pixels (an em) the following calls measure at; cheap when unchanged.
  void SetPixelSize(int pixels);
  // At the size set: ascender (up, positive), descender (down, negative), line height.
  float ascender() const;
  float descender() const;
  float lineHeight() const;
  // Horizontal kerning of a glyph pair in pixels, at the size set; 0 without kerning.
  float Kerning(uint32_t left, uint32_t right) const;
  // A glyph's advance at the size set, in pixels as designed (not rounded by hinting),
  // wider by what emboldening adds; 0 when FreeType cannot load it.
  float Advance(uint32_t glyphIndex, bool embolden);
  // Loads a glyph at the size set, emboldened when asked, rendered to 8-bit coverage
  // when render; none when FreeType cannot load it.
  FT_GlyphSlotRec_* Load(uint32_t glyphIndex, bool embolden, bool render);

 private:
  FontFace() = default;
  static std::unique_ptr<FontFace> Opened(int status, FT_FaceRec_* face, std::string& error);

  FT_FaceRec_* mFace = nullptr;
  std::shared_ptr<const std::vector<uint8_t>> mBytes;  // FreeType reads them while the face lives
  std::string mFamily, mStyle;
  int mPixelSize = 0;
};

}  // namespace Engine
