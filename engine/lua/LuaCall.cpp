/*
 * Turns C++ exceptions that leave a bound callable into Lua errors with readable texts. The Throw
 * helpers attach a stack index to a type error, and RaiseBindingError uses that index to blame
 * self, the assigned value or a numbered argument.
 */
#include "engine/lua/LuaCall.h"

#include <cstdlib>

#include "engine/core/Format.h"

namespace Engine::Lua {

void ThrowTypeError(lua_State* L, int idx, const std::string& expected) {
  throw LuaTypeError(idx, expected + " expected, got " + DescribeAt(L, idx));
}

void ThrowNested(int idx, const std::string& where, const LuaTypeError& inner) {
  throw LuaTypeError(idx, where + ": " + inner.what());
}

std::string ElementLabel(long long index) { return "element " + Format::Int(index); }

void RaiseBindingError(lua_State* L, const BoundBase& b, const std::exception& e, int first) {
  using Kind = BoundBase::Kind;
  luaL_where(L, 1);
  const char* name = b.name.c_str();
  if (dynamic_cast<const LuaDestroyedError*>(&e)) {
    lua_pushfstring(L, "%s: object was destroyed", name);
  } else if (auto* t = dynamic_cast<const LuaTypeError*>(&e)) {
    int idx = t->Index();
    bool member = b.kind == Kind::Method || b.kind == Kind::Getter || b.kind == Kind::Setter;
    if (member && idx == 1) {
      std::string shortName = b.name.substr(b.name.rfind('.') + 1);
      if (b.kind == Kind::Method)
        lua_pushfstring(L, "bad self for '%s' (%s; call it as obj:%s(...))", name, t->what(), shortName.c_str());
      else
        lua_pushfstring(L, "bad self for '%s' (%s)", name, t->what());
    } else if (b.kind == Kind::Setter || b.kind == Kind::StaticSetter) {
      lua_pushfstring(L, "bad value for '%s' (%s)", name, t->what());
    } else if (idx >= first) {
      // Arguments are counted from `first`, not from the stack bottom: with first = 2 and idx = 3
      // the text says #2.
      std::string position = Format::Int(idx - first + 1);
      lua_pushfstring(L, "bad argument #%s to '%s' (%s)", position.c_str(), name, t->what());
    } else {
      lua_pushfstring(L, "%s: %s", name, t->what());
    }
  } else {
    lua_pushfstring(L, "%s: %s", name, e.what());
  }
  // Joins the position text from luaL_where with the message, so each branch above has to push
  // exactly one string.
  lua_concat(L, 2);
  lua_error(L);
  std::abort();  // lua_error does not return
}

}  // namespace Engine::Lua
