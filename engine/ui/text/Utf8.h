#pragma once
#include <cstdint>
#include <string_view>

namespace Engine {

// The replacement character shown for bytes that are not UTF-8.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Reads one character of UTF-8 at text[at] and moves at past it. A byte that cannot
// start a character, a sequence cut short, an overlong form, a surrogate or a value
// past U+10FFFF reads as U+FFFD, consuming the longest prefix that could have begun
// a valid sequence (at least one byte), so decoding always advances.
char32_t NextUtf8(std::string_view text, size_t& at);

}  // namespace Engine
