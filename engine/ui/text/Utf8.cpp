#include "engine/ui/text/Utf8.h"

namespace Engine {

namespace {
struct LeadByte {
  uint8_t mask, value;  // the lead byte matches when (byte & mask) == value
  int length;
  uint32_t payload;     // bits of the lead byte that belong to the character
};
constexpr LeadByte kLeads[] = {
    {0x80, 0x00, 1, 0x7F}, {0xE0, 0xC0, 2, 0x1F}, {0xF0, 0xE0, 3, 0x0F}, {0xF8, 0xF0, 4, 0x07}};
// The second byte's allowed range for the leads whose range is narrower than 80..BF:
// this is what refuses overlong forms, surrogates and values past U+10FFFF early.
bool SecondByteAllowed(uint8_t lead, uint8_t second) {
  switch (lead) {
    case 0xE0: return second >= 0xA0 && second <= 0xBF;
    case 0xED: return second >= 0x80 && second <= 0x9F;
    case 0xF0: return second >= 0x90 && second <= 0xBF;
    case 0xF4: return second >= 0x80 && second <= 0x8F;
    default: return (second & 0xC0) == 0x80;
  }
}
}  // namespace

char32_t NextUtf8(std::string_view text, size_t& at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(at);
  const LeadByte* form = nullptr;
  for (const auto& candidate : kLeads)
    if ((lead & candidate.mask) == candidate.value) form = &candidate;
  // C0, C1 and F5..FF never start a character.
  if (!form || lead == 0xC0 || lead == 0xC1 || lead > 0xF4) {
    ++at;
    return kReplacementCharacter;
  }
  uint32_t value = lead & form->payload;
  size_t next = at + 1;
  for (int i = 1; i < form->length; ++i, ++next) {
    const bool fits = next < text.size() &&
                      (i == 1 ? SecondByteAllowed(lead, byte(next)) : (byte(next) & 0xC0) == 0x80);
    if (!fits) {
      at = next;
      return kReplacementCharacter;
    }
    value = (value << 6) | (byte(next) & 0x3F);
  }
  at = next;
  return static_cast<char32_t>(value);
}

}  // namespace Engine
