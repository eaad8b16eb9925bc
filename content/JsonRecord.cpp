#include "content/JsonRecord.h"

#include <charconv>
#include <string>

#include "engine/core/Format.h"

namespace JsonRecord {

namespace {

const char* KindName(const Json& j) { return j.type_name(); }

// Whole numbers only: an integer, or a real without a fraction, within range.
template <class I>
I ReadInteger(const Json& j, const std::string& where, const char* expected) {
  if (j.is_number_unsigned()) {
    auto u = j.get<uint64_t>();
    if (u <= static_cast<uint64_t>(std::numeric_limits<I>::max())) return static_cast<I>(u);
  } else if (j.is_number_integer()) {
    auto s = j.get<int64_t>();
    if (s >= static_cast<int64_t>(std::numeric_limits<I>::min()) &&
        (s < 0 || static_cast<uint64_t>(s) <= static_cast<uint64_t>(std::numeric_limits<I>::max())))
      return static_cast<I>(s);
  } else if (j.is_number_float()) {
    double d = j.get<double>();
    // max + 1 is a power of two, exact as a double.
    if (std::trunc(d) == d && d >= static_cast<double>(std::numeric_limits<I>::min()) &&
        d < static_cast<double>(std::numeric_limits<I>::max()) + 1.0)
      return static_cast<I>(d);
  }
  Fail(where, expected, j);
}

}  // namespace

void Fail(const std::string& where, const char* expected, const Json& got) {
  throw Error("member " + (where.empty() ? std::string("(root)") : where) + ": expected " + expected + ", found " +
              KindName(got));
}

void Read(const Json& j, bool& v, const std::string& where) {
  if (!j.is_boolean()) Fail(where, "true or false", j);
  v = j.get<bool>();
}

void Read(const Json& j, int32_t& v, const std::string& where) {
  v = ReadInteger<int32_t>(j, where, "a 32-bit integer");
}

void Read(const Json& j, int64_t& v, const std::string& where) {
  v = ReadInteger<int64_t>(j, where, "a 64-bit integer");
}

void Read(const Json& j, uint32_t& v, const std::string& where) {
  v = ReadInteger<uint32_t>(j, where, "an unsigned 32-bit integer");
}

void Read(const Json& j, float& v, const std::string& where) {
  if (!j.is_number()) Fail(where, "a number", j);
  v = j.get<float>();
}

void Read(const Json& j, std::string& v, const std::string& where) {
  if (!j.is_string()) Fail(where, "a string", j);
  v = j.get<std::string>();
}

void Read(const Json& j, std::optional<std::string>& v, const std::string& where) {
  if (j.is_null()) {
    v.reset();
    return;
  }
  if (!j.is_string()) Fail(where, "a string or null", j);
  v = j.get<std::string>();
}

Json Write(float v) {
  if (!std::isfinite(v)) return nullptr;
  const std::string text = Engine::Format::Float(v);
  double d = v;
  std::from_chars(text.data(), text.data() + text.size(), d);
  return d;
}

}  // namespace JsonRecord
