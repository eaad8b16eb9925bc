/*
 * Makes fonts from file bytes or from a fixed table of system families, and hands out a SizedFont
 * for each pixel size and style. A font read from bytes owns its face, while a system font borrows
 * faces from a cache that lasts as long as the process. Chain lists the faces to try for a
 * character, and At passes that list on when it first makes a size. System holds the font cache's
 * lock while SystemFace takes the lock on the faces, so code under the face lock must not call
 * back into System.
 */
#include "engine/ui/text/Font.h"

#include <algorithm>
#include <mutex>

#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/PerRun.h"
#include "engine/ui/text/FontFace.h"

namespace Engine {

namespace {

struct SystemFamily {
  const char* family;
  const char* regular;
  const char* bold;  // none: bold thickens the regular outlines
};
#define ARBO_DEJAVU "/usr/share/fonts/truetype/dejavu/"
constexpr SystemFamily kSystemFamilies[] = {
    {"DejaVu Sans", ARBO_DEJAVU "DejaVuSans.ttf", ARBO_DEJAVU "DejaVuSans-Bold.ttf"},
    {"DejaVu Sans Mono", ARBO_DEJAVU "DejaVuSansMono.ttf", ARBO_DEJAVU "DejaVuSansMono-Bold.ttf"},
    {"DejaVu Serif", ARBO_DEJAVU "DejaVuSerif.ttf", ARBO_DEJAVU "DejaVuSerif-Bold.ttf"},
    {"WenQuanYi Micro Hei", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", nullptr},
};
#undef ARBO_DEJAVU
// The fallbacks, in the order tried after a font's own face.
constexpr const SystemFamily* kFallbacks[] = {&kSystemFamilies[0], &kSystemFamilies[3]};

const SystemFamily* FindFamily(const std::string& family) {
  for (const auto& known : kSystemFamilies)
    if (family == known.family) return &known;
  return nullptr;
}

// System faces are opened once and kept for the process: the files do not change, and
// every font shares them as fallbacks. None for a file that is not installed.
FontFace* SystemFace(const char* path) {
  if (!path) return nullptr;
  static std::mutex mutex;
  // Never deleted, so the raw face pointers that fonts hold stay valid even while the process
  // shuts down.
  static auto* faces = new std::map<std::string, std::unique_ptr<FontFace>>();
  std::lock_guard<std::mutex> lock(mutex);
  auto [it, added] = faces->try_emplace(path);
  // A file that fails to open leaves a null entry, so it is not tried again in this process; the
  // reason is dropped, and System logs its own error for a missing regular face.
  if (added) {
    std::string error;
    it->second = FontFace::FromFile(path, 0, error);
  }
  return it->second.get();
}

// The cache holds weak references, so it keeps no font alive: once the last holder lets go, the
// next request builds a new one.
struct SystemFonts {
  std::mutex mutex;
  PerRun<std::map<std::string, std::weak_ptr<Font>>> fonts;  // a new run makes its atlases afresh
};
SystemFonts& TheSystemFonts() {
  static auto* fonts = new SystemFonts();
  return *fonts;
}

std::shared_ptr<Asset> DecodeFont(const std::string& name, std::vector<uint8_t> bytes, const std::string& source) {
  return Font::FromBytes(name, std::move(bytes), source);
}

}  // namespace

const TypeInfo& Font::StaticType() {
  static const TypeInfo& t = TypeBuilder<Font>("Font").Done();
  return t;
}

Font::~Font() = default;

std::shared_ptr<Font> Font::FromBytes(const std::string& name, std::vector<uint8_t> bytes, const std::string& source) {
  std::string error;
  auto face = FontFace::FromBytes(std::make_shared<const std::vector<uint8_t>>(std::move(bytes)), 0, error);
  if (!face) {
    Log::Error("Cannot read \"" + Log::Quote(source) + "\": " + error);
    return nullptr;
  }
  // The constructor is private, which std::make_shared could not reach.
  std::shared_ptr<Font> font(new Font());
  font->mOwned = std::move(face);
  font->mFace = font->mOwned.get();
  font->SetName(name);
  return font;
}

std::shared_ptr<Font> Font::System(const std::string& family) {
  const SystemFamily* known = FindFamily(family);
  if (!known) {
    Log::Error("Font: no system font \"" + Log::Quote(family) + "\"");
    return nullptr;
  }
  SystemFonts& cache = TheSystemFonts();
  // Held from lookup to storing, so two threads asking for the same family at once get the same
  // font.
  std::lock_guard<std::mutex> lock(cache.mutex);
  auto& slot = cache.fonts[family];
  if (auto held = slot.lock()) return held;
  FontFace* face = SystemFace(known->regular);
  if (!face) {
    Log::Error("Font: the system font \"" + family + "\" is not installed (" + known->regular + ")");
    return nullptr;
  }
  std::shared_ptr<Font> font(new Font());
  font->mFace = face;
  // Null when the family has no bold file or it cannot be opened; Chain then falls back to the
  // regular face.
  font->mBoldFace = SystemFace(known->bold);
  font->SetName(family);
  slot = font;
  return font;
}

std::vector<std::string> Font::SystemFamilies() {
  std::vector<std::string> names;
  for (const auto& known : kSystemFamilies) names.push_back(known.family);
  return names;
}

void Font::RegisterFileKinds() {
  for (const char* extension : {".ttf", ".otf", ".ttc"})
    Resources::AddFileKind(extension, &Font::StaticType, DecodeFont, true);
}

// Both factories set mFace before they hand a font out, so it is used without a null check.
const std::string& Font::familyName() const { return mFace->familyName(); }

bool Font::HasCharacter(char32_t character) const { return mFace->GlyphIndex(character) != 0; }

std::vector<FaceLink> Font::Chain(FontStyle style) const {
  const bool bold = style == FontStyle::Bold;
  std::vector<FaceLink> chain;
  auto add = [&](FontFace* regular, FontFace* boldSibling) {
    FontFace* face = bold && boldSibling ? boldSibling : regular;
    if (!face) return;
    // A face is listed once: DejaVu Sans is also the first fallback, so its own chain holds it
    // only at the front.
    for (const auto& link : chain)
      if (link.face == face) return;
    // Thickening is asked for only when bold is wanted and the chosen face is not bold already, so
    // a bold sibling is not thickened twice.
    chain.push_back({face, bold && !face->isBold()});
  };
  add(mFace, mBoldFace);
  for (const SystemFamily* fallback : kFallbacks) add(SystemFace(fallback->regular), SystemFace(fallback->bold));
  return chain;
}

SizedFont& Font::At(int pixelSize, FontStyle style) {
  // Clamped before the lookup, so sizes 600 and 512 share one entry, and 0 uses the entry for 1.
  pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
  auto& slot = mSizes[{pixelSize, style}];
  // The chain and atlas sides are read only here, so SetAtlasSides does not touch sizes already
  // made. Entries are not erased, so the returned reference holds for the font's lifetime.
  if (!slot) slot = std::make_unique<SizedFont>(Chain(style), pixelSize, mAtlasInitialSide, mAtlasMaxSide);
  return *slot;
}

void Font::SetAtlasSides(int initialSide, int maxSide) {
  // The largest side is set first because it bounds the initial one: sides 1024 and 256 give 256
  // for both.
  mAtlasMaxSide = std::max(maxSide, 1);
  mAtlasInitialSide = std::clamp(initialSide, 1, mAtlasMaxSide);
}

}  // namespace Engine
