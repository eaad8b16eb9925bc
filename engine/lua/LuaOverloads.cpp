/*
 * Chooses which C++ binding runs when Lua calls a name bound several times. CallOverload narrows
 * the set by argument count, then tests the remaining candidates against the kinds of the values
 * on the stack, and only if none fits tries real conversions. The chosen binding's thunk makes the
 * call; without a single choice a Lua error is raised. SameInLua compares two bindings by the same
 * kind masks, without a call.
 */
#include "engine/lua/LuaOverloads.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Format.h"

namespace Engine::Lua {
namespace {

// By lua_type() + 1 (none first); numbers and userdata are looked at closer.
constexpr unsigned kKindOfType[] = {
    LuaKind::kNil,      LuaKind::kNil,   LuaKind::kBoolean, LuaKind::kOther,    LuaKind::kNumber,
    LuaKind::kString,   LuaKind::kTable, LuaKind::kFunction, LuaKind::kObject, LuaKind::kOther,
};
// Type codes run from -1 to 8, so adding 1 indexes the ten entries from 0; a Lua with other codes
// fails to compile here.
static_assert(LUA_TNONE == -1 && LUA_TTHREAD == 8 && std::size(kKindOfType) == LUA_TTHREAD + 2);

unsigned KindAt(lua_State* L, int idx) {
  const unsigned kind = kKindOfType[lua_type(L, idx) + 1];
  if (kind == LuaKind::kNumber) {
    int integral = 0;
    // A float with an integral value counts as an integer: 3.0 sets the flag, 2.5 does not.
    lua_tointegerx(L, idx, &integral);
    return integral ? LuaKind::kInteger : LuaKind::kFraction;
  }
  // Userdata without a box becomes kOther; Takes relies on this when it dereferences ToBox for
  // kObject.
  if (kind == LuaKind::kObject && !ToBox(L, idx)) return LuaKind::kOther;
  return kind;
}

bool Takes(lua_State* L, const LuaParam& p, int idx) {
  const unsigned kind = KindAt(L, idx);
  if (!(p.kinds & kind)) return false;
  if (kind != LuaKind::kObject || !p.cls) return true;
  return CastBox(*ToBox(L, idx), p.cls(L)) != nullptr;
}

// Whether the n arguments from `first` on fit b: as they are, or through b's conversions.
bool Fits(lua_State* L, const BoundBase& b, int first, int n, bool byConversion) {
  // Parameters whose arguments were left out are not tested; the caller has already matched the
  // count.
  for (int i = 0; i < n && i < b.paramCount; ++i) {
    const LuaParam& p = b.params[i];
    if (!(byConversion ? p.converts(L, first + i) : Takes(L, p, first + i))) return false;
  }
  return true;
}

// ---- the words of the errors

constexpr std::pair<unsigned, const char*> kKindNames[] = {
    {LuaKind::kAny, "any"},          {LuaKind::kNumber, "number"},     {LuaKind::kInteger, "integer"},
    {LuaKind::kString, "string"},    {LuaKind::kBoolean, "boolean"},   {LuaKind::kTable, "table"},
    {LuaKind::kFunction, "function"}, {LuaKind::kObject, nullptr},     {LuaKind::kOther, "userdata"},
    {LuaKind::kNil, "nil"},
};

std::string ParamText(lua_State* L, const LuaParam& p) {
  if (!p.kinds) return "value";
  std::string out;
  unsigned left = p.kinds;
  // Wider masks come first and clear their bits, so a parameter taking any number reads "number",
  // not "number|integer".
  for (const auto& [bits, name] : kKindNames) {
    if ((left & bits) != bits) continue;
    left &= ~bits;
    if (!out.empty()) out += "|";
    out += name ? name : p.cls ? p.cls(L).fullName.c_str() : "userdata";
  }
  return out;
}

std::string ParamsText(lua_State* L, const BoundBase& b) {
  std::string out = "(";
  for (int i = 0; i < b.paramCount; ++i) out += (i ? ", " : "") + ParamText(L, b.params[i]);
  return out + ")";
}

std::string ArgumentsText(lua_State* L, int first, int n) {
  std::string out = "(";
  for (int i = 0; i < n; ++i) {
    const unsigned kind = KindAt(L, first + i);
    const char* name = kind == LuaKind::kInteger ? "integer" : DescribeAt(L, first + i);
    out += (i ? ", " : "") + std::string(name);
  }
  return out + ")";
}

// "(a)", "(a) and (b)", "(a), (b) and (c)".
std::string ListText(lua_State* L, const std::vector<const BoundBase*>& entries, const char* separator) {
  std::string out;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i) out += i + 1 == entries.size() ? separator : ", ";
    out += ParamsText(L, *entries[i]);
  }
  return out;
}

[[noreturn]] void Raise(lua_State* L, const std::string& message) {
  // Level 1 is the code that called the overloaded name, so the message starts with the caller's
  // position.
  luaL_where(L, 1);
  lua_pushlstring(L, message.data(), message.size());
  lua_concat(L, 2);
  lua_error(L);
  std::abort();  // lua_error does not return
}

}  // namespace

int CallOverload(lua_State* L) {
  auto* set = static_cast<OverloadSet*>(lua_touserdata(L, lua_upvalueindex(1)));
  // A method has its object in slot 1: obj:f(1, 2) gives a top of 3, first 2 and n 2.
  const int first = set->method ? 2 : 1;
  const int n = lua_gettop(L) - (first - 1);
  // The overloads of that count: an exact count, else a range that allows optional arguments.
  bool exact = false;
  // Only maxArgs decides an exact count: with bindings taking 1 to 2 and 2 to 3 arguments, a call
  // with 2 keeps just the first.
  for (const BoundBase* b : set->entries) exact = exact || b->maxArgs == n;
  auto inTier = [&](const BoundBase* b) { return exact ? b->maxArgs == n : b->minArgs <= n && n <= b->maxArgs; };
  BoundBase* pick = nullptr;
  int count = 0;
  // The count covers every candidate while pick keeps the first; a lone candidate skips the kind
  // tests and goes straight to its thunk.
  for (BoundBase* b : set->entries)
    if (inTier(b) && !count++) pick = b;
  if (!count) {
    std::string countText = Format::Int(n);
    return luaL_error(L, "no overload of '%s' takes %s arguments", set->name.c_str(), countText.c_str());
  }
  if (count > 1) {
    pick = nullptr;
    for (BoundBase* b : set->entries)
      if (inTier(b) && Fits(L, *b, first, n, false)) {
        pick = b;
        break;
      }
  }
  if (!pick) {
    std::vector<const BoundBase*> tier, converting;
    for (BoundBase* b : set->entries) {
      if (!inTier(b)) continue;
      tier.push_back(b);
      // pick ends as the last match, which matters only when converting holds exactly one;
      // otherwise Raise leaves the function.
      if (Fits(L, *b, first, n, true)) converting.push_back(b), pick = b;
    }
    if (converting.size() != 1) {
      const std::string arguments = ArgumentsText(L, first, n);
      if (converting.empty())
        Raise(L, "no overload of '" + set->name + "' takes " + arguments + "; there are " + ListText(L, tier, ", "));
      Raise(L, "ambiguous call of '" + set->name + "' with " + arguments + ": " + ListText(L, converting, " and ") +
                   " take it by conversion");
    }
  }
  return pick->thunk(L, pick);
}

bool SameInLua(const BoundBase& a, const BoundBase& b) {
  // Conversions are not compared: float and double parameters count as the same, since both take
  // kNumber and name no class.
  if (a.minArgs != b.minArgs || a.maxArgs != b.maxArgs || a.paramCount != b.paramCount) return false;
  for (int i = 0; i < a.paramCount; ++i)
    if (a.params[i].kinds != b.params[i].kinds || a.params[i].cls != b.params[i].cls) return false;
  return true;
}

}  // namespace Engine::Lua
