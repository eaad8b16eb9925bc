/*
 * Reads JSON values into typed variables without converting between kinds: a mismatch goes to
 * Fail, which throws an Error naming the member and the kind found. A Where links to its parent,
 * and its text is put together only when Fail asks for it. Each Read assigns after its checks, so
 * a refused value leaves the target unchanged.
 */
#include "content/paths/JsonRecord.h"

#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Format.h"
#include "engine/core/OrderedJson.h"

namespace JsonRecord {

namespace {

const char* KindName(const Json& j) { return j.type_name(); }

// Whole numbers only: an integer, or a real without a fraction, within range.
template <class I>
I ReadInteger(const Json& j, const Where& where, const char* expected) {
  // Tested first because is_number_integer is also true for unsigned values, and
  // 18446744073709551615 read as int64_t would become -1.
  if (j.is_number_unsigned()) {
    auto u = j.get<uint64_t>();
    if (u <= static_cast<uint64_t>(std::numeric_limits<I>::max())) return static_cast<I>(u);
  } else if (j.is_number_integer()) {
    auto s = j.get<int64_t>();
    // s < 0 is settled first, since a negative number cast to uint64_t would look too large.
    if (s >= static_cast<int64_t>(std::numeric_limits<I>::min()) &&
        (s < 0 || static_cast<uint64_t>(s) <= static_cast<uint64_t>(std::numeric_limits<I>::max())))
      return static_cast<I>(s);
  } else if (j.is_number_float()) {
    // 3.0 reads as 3 and 3.5 is refused. NaN fails the trunc comparison and infinity fails a range
    // test.
    double d = j.get<double>();
    // max + 1 is a power of two, exact as a double.
    if (std::trunc(d) == d && d >= static_cast<double>(std::numeric_limits<I>::min()) &&
        d < static_cast<double>(std::numeric_limits<I>::max()) + 1.0)
      return static_cast<I>(d);
  }
  Fail(where, expected, j);
}

}  // namespace

Json Parse(const std::string& text) { return Engine::ParseOrderedJson(text); }

// Walks up to the root and appends on the way back, giving texts such as "files[2].size". A root
// without a name adds no leading dot.
std::string Where::Text() const {
  switch (mKind) {
    case Kind::Root: return std::string(mName);
    case Kind::Member: {
      std::string parent = mParent->Text();
      return parent.empty() ? std::string(mName) : parent + "." + std::string(mName);
    }
    case Kind::Item: return mParent->Text() + "[" + Engine::Format::UInt(mIndex) + "]";
    case Kind::Key: return mParent->Text() + "[\"" + std::string(mName) + "\"]";
  }
  return {};
}

void Fail(const Where& where, const char* expected, const Json& got) {
  const std::string text = where.Text();
  throw Error("member " + (text.empty() ? std::string("(root)") : text) + ": expected " + expected + ", found " +
              KindName(got));
}

void Read(const Json& j, bool& v, const Where& where) {
  if (!j.is_boolean()) Fail(where, "true or false", j);
  v = j.get<bool>();
}

void Read(const Json& j, int32_t& v, const Where& where) {
  v = ReadInteger<int32_t>(j, where, "a 32-bit integer");
}

void Read(const Json& j, int64_t& v, const Where& where) {
  v = ReadInteger<int64_t>(j, where, "a 64-bit integer");
}

void Read(const Json& j, uint32_t& v, const Where& where) {
  v = ReadInteger<uint32_t>(j, where, "an unsigned 32-bit integer");
}

void Read(const Json& j, float& v, const Where& where) {
  if (!j.is_number()) Fail(where, "a number", j);
  v = j.get<float>();
}

void Read(const Json& j, std::string& v, const Where& where) {
  if (!j.is_string()) Fail(where, "a string", j);
  v = j.get<std::string>();
}

void Read(const Json& j, std::optional<std::string>& v, const Where& where) {
  // Null clears the value, which keeps it distinct from an empty string.
  if (j.is_null()) {
    v.reset();
    return;
  }
  if (!j.is_string()) Fail(where, "a string or null", j);
  v = j.get<std::string>();
}

Json Write(float v) {
  // JSON has no number for NaN or infinity, so they become null.
  if (!std::isfinite(v)) return nullptr;
  const std::string text = Engine::Format::Float(v);
  // Going through the text keeps its decimal digits: "0.1" gives 0.1, where widening 0.1f directly
  // gives 0.10000000149011612. If parsing fails, d keeps the widened value.
  double d = v;
  std::from_chars(text.data(), text.data() + text.size(), d);
  return d;
}

}  // namespace JsonRecord
