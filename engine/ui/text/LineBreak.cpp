#include "engine/ui/text/LineBreak.h"

#include <algorithm>
#include <iterator>

namespace Engine {

namespace {

struct Range {
  char32_t first, last;
};
// Scripts written without spaces between words: a line may end between any two.
constexpr Range kWide[] = {
    {0x2E80, 0x2FFF},    // radicals, ideographic description
    {0x3000, 0x30FF},    // CJK punctuation, kana
    {0x3100, 0x31FF},    // bopomofo, kana extensions
    {0x3200, 0x4DBF},    // enclosed, compatibility, extension A
    {0x4E00, 0x9FFF},    // unified ideographs
    {0xA000, 0xA4CF},    // Yi
    {0xF900, 0xFAFF},    // compatibility ideographs
    {0xFE30, 0xFE4F},    // compatibility forms
    {0xFF00, 0xFFEF},    // full-width forms
    {0x20000, 0x3FFFF},  // supplementary ideographs
};

// Kept sorted: searched by halves.
constexpr char32_t kClosing[] = {
    U'!', U'%', U')', U',', U'.', U':', U';', U'?', U']', U'}',
    0x2019, 0x201D, 0x2026,                                   // ’ ” …
    0x3001, 0x3002, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011,   // 、。〉》」』】
    0x3015, 0x3017,                                           // 〕〗
    0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087, 0x308E,  // small kana
    0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3, 0x30E5, 0x30E7, 0x30EE,
    0x30F5, 0x30F6, 0x30FB, 0x30FC,                           // ・ ー
    0xFF01, 0xFF09, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF1F,   // ！）， ．：；？
    0xFF3D, 0xFF5D,                                           // ］｝
};
constexpr char32_t kOpening[] = {
    U'(', U'[', U'{',
    0x2018, 0x201C,                                           // ‘ “
    0x3008, 0x300A, 0x300C, 0x300E, 0x3010, 0x3014, 0x3016,   // 〈《「『【〔〖
    0xFF08, 0xFF3B, 0xFF5B,                                   // （［｛
};

static_assert(std::is_sorted(std::begin(kClosing), std::end(kClosing)));
static_assert(std::is_sorted(std::begin(kOpening), std::end(kOpening)));

bool In(const char32_t* first, const char32_t* last, char32_t c) { return std::binary_search(first, last, c); }

}  // namespace

BreakClass BreakClassOf(char32_t c) {
  BreakClass cls;
  cls.space = c == U' ' || c == U'\t' || c == 0x3000;
  cls.wide = std::any_of(std::begin(kWide), std::end(kWide), [c](const Range& r) { return c >= r.first && c <= r.last; });
  cls.noBreakBefore = In(std::begin(kClosing), std::end(kClosing), c);
  cls.noBreakAfter = In(std::begin(kOpening), std::end(kOpening), c);
  return cls;
}

}  // namespace Engine
