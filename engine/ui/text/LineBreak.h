#pragma once

namespace Engine {

// What a character means for line breaking.
struct BreakClass {
  bool space = false;          // a line may end after it; it hangs past the line's end
  bool wide = false;           // CJK: a line may end before or after it
  bool noBreakBefore = false;  // closing punctuation ("，。！？、）" and their narrow forms)
  bool noBreakAfter = false;   // opening punctuation ("（「" and "([{")
};

BreakClass BreakClassOf(char32_t character);

// A line may end between a character of class before and one of class after.
inline bool CanBreakBetween(const BreakClass& before, const BreakClass& after) {
  return !after.noBreakBefore && !before.noBreakAfter && (before.space || before.wide || after.wide);
}

}  // namespace Engine
