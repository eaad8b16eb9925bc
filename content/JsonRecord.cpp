/*
 * Parses JSON text into a tree and reads typed values out of it, naming the path of a member that
 * does not fit. Parsing runs on events: a stack holds the objects and arrays still open, and each
 * new value goes into the innermost one. The readers check a value's kind before they assign, so a
 * failed read throws and leaves the target as it was.
 */
#include "content/JsonRecord.h"

#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Format.h"

namespace JsonRecord {

namespace {

const char* KindName(const Json& j) { return j.type_name(); }

// Whole numbers only: an integer, or a real without a fraction, within range.
template <class I>
I ReadInteger(const Json& j, const Where& where, const char* expected) {
  // This test must come first, as is_number_integer() is true for unsigned values too:
  // 18446744073709551615 would turn into -1 as an int64_t. A value out of range falls through to
  // Fail.
  if (j.is_number_unsigned()) {
    auto u = j.get<uint64_t>();
    if (u <= static_cast<uint64_t>(std::numeric_limits<I>::max())) return static_cast<I>(u);
  } else if (j.is_number_integer()) {
    auto s = j.get<int64_t>();
    if (s >= static_cast<int64_t>(std::numeric_limits<I>::min()) &&
        (s < 0 || static_cast<uint64_t>(s) <= static_cast<uint64_t>(std::numeric_limits<I>::max())))
      return static_cast<I>(s);
  } else if (j.is_number_float()) {
    // 3.0 reads as 3 and 3.5 fails. NaN fails the first test, being unequal to itself; an infinity
    // fails a bound.
    double d = j.get<double>();
    // max + 1 is a power of two, exact as a double.
    if (std::trunc(d) == d && d >= static_cast<double>(std::numeric_limits<I>::min()) &&
        d < static_cast<double>(std::numeric_limits<I>::max()) + 1.0)
      return static_cast<I>(d);
  }
  Fail(where, expected, j);
}

// Builds the value the way Json::parse does, but finds a key of a large object in a
// hash index of its members instead of walking them.
class LinearBuilder {
 public:
  using string_t = Json::string_t;

  explicit LinearBuilder(Json& root) : mRoot(root) {}

  bool null() { return Value(nullptr); }
  bool boolean(bool v) { return Value(v); }
  bool number_integer(Json::number_integer_t v) { return Value(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return Value(v); }
  bool number_float(Json::number_float_t v, const string_t&) { return Value(v); }
  bool string(string_t& v) { return Value(std::move(v)); }
  bool binary(Json::binary_t& v) { return Value(std::move(v)); }

  bool start_object(std::size_t) {
    mStack.push_back({Place(Json::value_t::object), {}});
    return true;
  }
  bool key(string_t& name) {
    Open& open = mStack.back();
    auto& members = open.value->get_ref<Json::object_t&>();
    // Without an index Find walks the names and ignores the hash, so none is computed.
    const size_t hash = open.index.empty() ? 0 : KeyPositions::Hash(name);
    if (const std::optional<size_t> at = Find(open, members, name, hash)) {
      mElement = &members.begin()[*at].second;  // a repeated key: its value replaces the first one in place
      return true;
    }
    // The size before the append is the new member's position. This and the lookup come before the
    // name is moved away.
    if (!open.index.empty()) open.index.Add(hash, members.size());
    members.emplace_back(std::move(name), nullptr);
    // Runs once per object, at the 16th member, and indexes all 16; later keys are added one at a
    // time above.
    if (members.size() == kIndexFrom) Index(open, members);
    mElement = &members.back().second;
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) {
    mStack.push_back({Place(Json::value_t::array), {}});
    return true;
  }
  bool end_array() { return Close(); }

  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& e) {
    // Throwing here means Parse does not return a half-built tree.
    throw e;
  }

 private:
  // Below this many members a walk costs less than an index.
  static constexpr size_t kIndexFrom = 16;

  struct Open {
    // Points into the parent's storage. It stays valid because a parent gains no members or items
    // while a child is open.
    Json* value;
    KeyPositions index;  // empty until the object has kIndexFrom members
  };

  static std::optional<size_t> Find(const Open& open, const Json::object_t& members, const std::string& name,
                                    size_t hash) {
    // The index is given hashes and positions, not names, so it fetches a name to compare through
    // the callback.
    if (!open.index.empty())
      return open.index.Find(name, hash, [&](size_t at) -> const std::string& { return members.begin()[at].first; });
    for (size_t i = 0; i < members.size(); ++i)
      if (members.begin()[i].first == name) return i;
    return std::nullopt;
  }
  static void Index(Open& open, const Json::object_t& members) {
    for (size_t i = 0; i < members.size(); ++i) open.index.Add(KeyPositions::Hash(members.begin()[i].first), i);
  }

  // Where a new value goes: the root, the end of the open array, or the member just named.
  template <class V>
  Json* Place(V&& v) {
    if (mStack.empty()) {
      mRoot = Json(std::forward<V>(v));
      return &mRoot;
    }
    Json& parent = *mStack.back().value;
    if (parent.is_array()) {
      auto& items = parent.get_ref<Json::array_t&>();
      items.emplace_back(std::forward<V>(v));
      return &items.back();
    }
    *mElement = Json(std::forward<V>(v));
    return mElement;
  }
  template <class V>
  bool Value(V&& v) {
    Place(std::forward<V>(v));
    return true;
  }
  bool Close() {
    mStack.pop_back();
    return true;
  }

  Json& mRoot;
  std::vector<Open> mStack;
  // Set by key() and used by the next Place(). Keys of a nested object may overwrite it, since the
  // outer member is already placed by then.
  Json* mElement = nullptr;
};

}  // namespace

Json Parse(const std::string& text) {
  Json root;
  LinearBuilder builder(root);
  // The result can be ignored: the handlers return true, and a syntax error throws.
  Json::sax_parse(text, &builder);
  return root;
}

std::string Where::Text() const {
  // Builds the path from the outermost parent inwards, for example "items[2].name". An empty root
  // name adds no leading dot.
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
  if (j.is_null()) {
    v.reset();
    return;
  }
  if (!j.is_string()) Fail(where, "a string or null", j);
  v = j.get<std::string>();
}

Json Write(float v) {
  // JSON has no NaN or infinity, so they become null, which the float reader refuses.
  if (!std::isfinite(v)) return nullptr;
  const std::string text = Engine::Format::Float(v);
  // Going through the text avoids digits that widening adds: 0.1f widened is 0.10000000149011612,
  // while the text "0.1" gives 0.1. If the text does not parse, d keeps the widened value.
  double d = v;
  std::from_chars(text.data(), text.data() + text.size(), d);
  return d;
}

}  // namespace JsonRecord
