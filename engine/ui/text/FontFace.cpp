/*
 * Opens FreeType faces from memory or from a path, then answers metric, kerning, advance and glyph
 * queries on them. Both ways of opening make their FreeType call under the process-wide lock, then
 * pass its status to Opened, which yields either an owning object or an error text. The size is
 * state kept in the face itself, so SetPixelSize has to come before the metrics, Kerning, Advance
 * and Load. Those calls take no lock.
 */
#include "engine/ui/text/FontFace.h"

#include <cstdlib>
#include <mutex>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include "engine/core/Format.h"

namespace Engine {

namespace {

// One library for the process; FreeType wants face creation and release serialised.
struct Library {
  std::mutex mutex;
  FT_Library library = nullptr;
  int status = 0;
};
Library& TheLibrary() {
  // Built on first use and never deleted, so a face destroyed late in process exit still finds a
  // live mutex and library.
  static Library* lib = [] {
    auto* made = new Library();
    // A failed start is remembered here; each later open reports this status instead of calling
    // FreeType without a library.
    made->status = FT_Init_FreeType(&made->library);
    return made;
  }();
  return *lib;
}

// FreeType's own texts for its error codes, from its error list.
#undef FTERRORS_H_
// These macros turn FreeType's error header into the rows of kErrors. The end marker adds a row
// with null text, which is why ErrorText tests e.text before comparing codes.
#define FT_ERRORDEF(e, v, s) {e, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST {0, nullptr}};
const struct {
  int code;
  const char* text;
} kErrors[] =
#include FT_ERRORS_H

std::string ErrorText(int status) {
  for (const auto& e : kErrors)
    if (e.text && e.code == status) return e.text;
  return "FreeType error " + Format::Int(status);
}

// 26.6 fixed point has 64 units to the pixel: 800 becomes 12.5.
float Pixels(FT_Pos value26_6) { return static_cast<float>(value26_6) / 64.0f; }

}  // namespace

FontFace::~FontFace() {
  if (!mFace) return;
  Library& lib = TheLibrary();
  std::lock_guard<std::mutex> lock(lib.mutex);
  // The destructor body runs before the members are destroyed, so mBytes still holds the font data
  // while FreeType closes the face.
  FT_Done_Face(mFace);
}

// Wraps what FreeType opened; a face that cannot draw is freed again (by the destructor).
std::unique_ptr<FontFace> FontFace::Opened(int status, FT_FaceRec_* face, std::string& error) {
  if (status != 0) {
    error = ErrorText(status);
    return nullptr;
  }
  std::unique_ptr<FontFace> made(new FontFace());
  // Owned from here on, so the early return below frees the face. That destructor takes the
  // library mutex, which is not recursive, so callers must have released it before calling Opened.
  made->mFace = face;
  made->mFamily = face->family_name ? face->family_name : "";
  made->mStyle = face->style_name ? face->style_name : "";
  if (!FT_IS_SCALABLE(face) && face->num_fixed_sizes == 0) {
    error = "the face has no outlines and no bitmap sizes";
    return nullptr;
  }
  return made;
}

std::unique_ptr<FontFace> FontFace::FromBytes(std::shared_ptr<const std::vector<uint8_t>> bytes, int index,
                                              std::string& error) {
  if (!bytes || bytes->empty()) {
    error = "the file is empty";
    return nullptr;
  }
  Library& lib = TheLibrary();
  FT_Face face = nullptr;
  int status;
  {
    std::lock_guard<std::mutex> lock(lib.mutex);
    status = lib.status != 0 ? lib.status
                             : FT_New_Memory_Face(lib.library, bytes->data(), static_cast<FT_Long>(bytes->size()),
                                                  index, &face);
  }
  auto made = Opened(status, face, error);
  // FreeType keeps pointing into this buffer rather than copying it, so the face must share
  // ownership. On failure the parameter still holds the bytes while Opened frees the face.
  if (made) made->mBytes = std::move(bytes);
  return made;
}

std::unique_ptr<FontFace> FontFace::FromFile(const std::string& path, int index, std::string& error) {
  Library& lib = TheLibrary();
  FT_Face face = nullptr;
  int status;
  {
    std::lock_guard<std::mutex> lock(lib.mutex);
    status = lib.status != 0 ? lib.status : FT_New_Face(lib.library, path.c_str(), index, &face);
  }
  return Opened(status, face, error);
}

bool FontFace::isBold() const { return (mFace->style_flags & FT_STYLE_FLAG_BOLD) != 0; }

bool FontFace::hasKerning() const { return FT_HAS_KERNING(mFace); }

uint32_t FontFace::GlyphIndex(char32_t character) const {
  return FT_Get_Char_Index(mFace, static_cast<FT_ULong>(character));
}

void FontFace::SetPixelSize(int pixels) {
  if (pixels == mPixelSize) return;
  mPixelSize = pixels;
  if (FT_IS_SCALABLE(mFace)) {
    // A width of 0 tells FreeType to use the height for both.
    FT_Set_Pixel_Sizes(mFace, 0, static_cast<FT_UInt>(pixels));
    return;
  }
  // A bitmap-only face: the nearest size it has.
  int best = 0;
  // Starting from size 0 is valid because Opened refuses a face with neither outlines nor bitmap
  // sizes. The strict comparison keeps the earlier size on a tie: with 12 and 16 available, asking
  // for 14 selects 12.
  for (int i = 1; i < mFace->num_fixed_sizes; ++i) {
    const int gap = std::abs(mFace->available_sizes[i].height - pixels);
    if (gap < std::abs(mFace->available_sizes[best].height - pixels)) best = i;
  }
  FT_Select_Size(mFace, best);
}

float FontFace::ascender() const { return Pixels(mFace->size->metrics.ascender); }
float FontFace::descender() const { return Pixels(mFace->size->metrics.descender); }
float FontFace::lineHeight() const { return Pixels(mFace->size->metrics.height); }

float FontFace::Kerning(uint32_t left, uint32_t right) const {
  if (!FT_HAS_KERNING(mFace)) return 0;
  FT_Vector delta{0, 0};
  // Unfitted kerning is scaled to the current size but not rounded to whole pixels, so fractions
  // survive.
  if (FT_Get_Kerning(mFace, left, right, FT_KERNING_UNFITTED, &delta) != 0) return 0;
  return Pixels(delta.x);
}

float FontFace::Advance(uint32_t glyphIndex, bool embolden) {
  // Loaded without emboldening, so that the widening can be measured separately below.
  FT_GlyphSlot slot = Load(glyphIndex, false, false);
  if (!slot) return 0;
  // The linear advance is 16.16 fixed point and free of hinting: 786432 / 65536 is 12 pixels.
  float advance = static_cast<float>(slot->linearHoriAdvance) / 65536.0f;
  if (embolden) {
    // Emboldening changes slot->advance but not the linear advance, so only the difference is
    // added.
    const FT_Pos before = slot->advance.x;
    FT_GlyphSlot_Embolden(slot);
    advance += Pixels(slot->advance.x - before);
  }
  return advance;
}

FT_GlyphSlotRec_* FontFace::Load(uint32_t glyphIndex, bool embolden, bool render) {
  // Light hinting keeps shapes true at small sizes and snaps only vertically.
  if (FT_Load_Glyph(mFace, glyphIndex, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) != 0) return nullptr;
  // The slot belongs to the face and is overwritten by the next load, so a caller must finish with
  // it first.
  FT_GlyphSlot slot = mFace->glyph;
  if (embolden) FT_GlyphSlot_Embolden(slot);
  // A glyph that is already a bitmap needs no rendering and is returned in its own pixel format.
  if (render && slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
    return nullptr;
  return slot;
}

}  // namespace Engine
