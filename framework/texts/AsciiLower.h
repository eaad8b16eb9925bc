#pragma once
#include <string>

// Lower case for the ASCII letters only, whatever the C locale: channel names,
// promotion keys and language names are ASCII.
inline std::string AsciiLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}
