#pragma once
// Parameter texts of the plug-in's actions: fields joined by a separator, as
// they are (the plug-in splits them itself), and flags as "1" or "0".
#include <initializer_list>
#include <string>
#include <string_view>

namespace ActionParams {

inline std::string Join(std::initializer_list<std::string_view> fields, std::string_view separator) {
  std::string out;
  bool first = true;
  for (std::string_view f : fields) {
    if (!first) out += separator;
    out += f;
    first = false;
  }
  return out;
}

inline std::string Flag(bool value) { return value ? "1" : "0"; }

}  // namespace ActionParams
