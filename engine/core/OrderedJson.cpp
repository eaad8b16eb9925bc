#include "engine/core/OrderedJson.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/KeyPositions.h"

namespace Engine {
namespace {

using Json = nlohmann::ordered_json;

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
    const size_t hash = open.index.empty() ? 0 : KeyPositions::Hash(name);
    if (const std::optional<size_t> at = Find(open, members, name, hash)) {
      mElement = &members.begin()[*at].second;  // a repeated key: its value replaces the first one in place
      return true;
    }
    if (!open.index.empty()) open.index.Add(hash, members.size());
    members.emplace_back(std::move(name), nullptr);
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
    throw e;
  }

 private:
  // Below this many members a walk costs less than an index.
  static constexpr size_t kIndexFrom = 16;

  struct Open {
    Json* value;
    KeyPositions index;  // empty until the object has kIndexFrom members
  };

  static std::optional<size_t> Find(const Open& open, const Json::object_t& members, const std::string& name,
                                    size_t hash) {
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
  Json* mElement = nullptr;
};

}  // namespace

Json ParseOrderedJson(std::string_view text) {
  Json root;
  LinearBuilder builder(root);
  Json::sax_parse(text, &builder);
  return root;
}

}  // namespace Engine
