/*
 * Formats numbers as text and parses text back strictly. The parsers trim white space, demand that
 * all the rest is one number, and write the result only on success, so a caller's default survives
 * a failure.
 */
#include "engine/core/Format.h"

#include <cctype>
#include <charconv>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Engine::Format {

std::string Int(long long value) { return std::to_string(value); }
std::string UInt(unsigned long long value) { return std::to_string(value); }

static std::string Printf(const char* fmt, double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, value);
  return buf;
}

static std::string NonFinite(double value) {
  if (std::isnan(value)) return "NaN";
  return value > 0 ? "Infinity" : "-Infinity";
}

std::string Float(float value) {
  if (!std::isfinite(value)) return NonFinite(value);
  // Seven significant digits hide the float's rounding error: 0.1f widens to about 0.100000001 and
  // prints as 0.1.
  return Printf("%.7g", static_cast<double>(value));
}

std::string Double(double value) {
  if (!std::isfinite(value)) return NonFinite(value);
  return Printf("%.15g", value);
}

std::string Bool(bool value) { return value ? "True" : "False"; }

// to_chars, not printf: a script may switch the C locale, and the plug-in's
// texts need a point whatever it is; the buffer grows for the largest doubles.
std::string Fixed(double value, int decimals) {
  if (decimals < 0) decimals = 6;  // as printf reads a negative precision
  std::string out(64, '\0');
  for (;;) {
    auto [end, ec] = std::to_chars(out.data(), out.data() + out.size(), value, std::chars_format::fixed, decimals);
    // Otherwise the text did not fit. The largest double with 2 decimals takes 312 characters, so
    // the buffer goes 64, 128, 256, 512.
    if (ec == std::errc()) {
      out.resize(static_cast<size_t>(end - out.data()));
      return out;
    }
    out.resize(out.size() * 2);
  }
}

std::string Hex(unsigned long long value, int digits) {
  char buf[40];
  // digits is a minimum width: 255 with 4 gives 00FF, while a longer number keeps its digits.
  std::snprintf(buf, sizeof buf, "%0*llX", digits, value);
  return buf;
}

static std::string Trim(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return text.substr(b, e - b);
}

bool TryParseInt(const std::string& text, long long& out) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
  if (i == t.size()) return false;
  // strtoll would stop at the first stray character and read "12abc" as 12, so every character is
  // checked first.
  for (size_t k = i; k < t.size(); ++k)
    if (!std::isdigit(static_cast<unsigned char>(t[k]))) return false;
  // A successful call does not reset errno, so an old ERANGE would look like an overflow.
  errno = 0;
  long long v = std::strtoll(t.c_str(), nullptr, 10);
  if (errno == ERANGE) return false;
  out = v;
  return true;
}

bool TryParseInt(const std::string& text, int& out) {
  long long v = 0;
  // Parsed wide first, so 3000000000 is refused rather than cut to fit an int.
  if (!TryParseInt(text, v) || v < INT_MIN || v > INT_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

bool TryParseDouble(const std::string& text, double& out) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(t.c_str(), &end);
  // The first test refuses trailing text such as "1.5x", the second a number out of range such as
  // 1e999.
  if (end != t.c_str() + t.size() || errno == ERANGE) return false;
  out = v;
  return true;
}

}  // namespace Engine::Format
