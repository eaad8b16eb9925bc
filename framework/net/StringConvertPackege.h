#pragma once
// Conversions from the texts of a reply into the field types of a package.
#include <cstdint>
#include <string>

#include "framework/net/INetPackage.h"

namespace TAVRO {

class StringConvertPackege : public INetPackage {
 public:
  // Surrounding white space is allowed; a text that does not parse throws
  // std::invalid_argument, a number beyond the type std::out_of_range.
  std::string To_string(const std::string& text) const;
  double To_double(const std::string& text) const;
  float To_float(const std::string& text) const;
  // "True" or "False" in any case.
  bool To_bool(const std::string& text) const;
  uint8_t To_byte(const std::string& text) const;
  int64_t To_long(const std::string& text) const;
  int To_int(const std::string& text) const;
};

}  // namespace TAVRO
