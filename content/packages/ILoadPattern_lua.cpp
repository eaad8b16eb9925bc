/*
 * Binds the load patterns to Lua and hands them over under their concrete class. Push tries
 * kPushers in turn, where PushAs succeeds if its dynamic cast does, and falls back to the plain
 * ILoadPattern pointer. Get takes a shared pointer back and raises a type error when it is null.
 */
#include "content/packages/ILoadPattern.h"

#include <memory>

#include "content/ContentLua.h"
#include "content/packages/ILoadPattern_lua.h"
#include "engine/lua/ClassBinder.h"

namespace {

using Engine::Lua::ClassBinder;
using PatternPtr = std::shared_ptr<ILoadPattern>;

template <class P>
bool PushAs(lua_State* L, const PatternPtr& pattern) {
  // A null pattern casts to null as well, so it passes through the whole table and ends at the
  // fallback in Push.
  auto own = std::dynamic_pointer_cast<P>(pattern);
  if (!own) return false;
  Engine::Lua::LuaStack<std::shared_ptr<P>>::Push(L, own);
  return true;
}

// A new pattern class needs an entry here as well as a BindPattern call below; without the entry
// it reaches Lua as a plain ILoadPattern. The classes are final, so at most one entry matches and
// their order is free.
bool (*const kPushers[])(lua_State*, const PatternPtr&) = {
    &PushAs<AssetBundleLoadPattern>,
    &PushAs<DefaultLoadPattern>,
    &PushAs<OriginalResourcesLoadPattern>,
    &PushAs<StreamingResourcesLoadPattern>,
};

template <class P>
void BindPattern(Engine::Lua::LuaEnv& env, const char* name) {
  ClassBinder<P>(env, name).template Base<ILoadPattern>().Constructor([] { return std::make_shared<P>(); });
}

}  // namespace

namespace Engine::Lua {

void LuaStack<LuaLoadPattern>::Push(lua_State* L, const LuaLoadPattern& p) {
  for (auto push : kPushers)
    if (push(L, p.pattern)) return;
  LuaStack<PatternPtr>::Push(L, p.pattern);  // a pattern of C++'s own making, or none
}

LuaLoadPattern LuaStack<LuaLoadPattern>::Get(lua_State* L, int idx) {
  PatternPtr pattern = LuaStack<PatternPtr>::Get(L, idx);
  if (!pattern) ThrowTypeError(L, idx, "ILoadPattern");
  return {std::move(pattern)};
}

}  // namespace Engine::Lua

void BindLoadPatternLua(Engine::Lua::LuaEnv& env) {
  Engine::Lua::BindEnum<LoadPatternEnum>(env, "LoadPatternEnum");
  ClassBinder<ILoadPattern>(env, "ILoadPattern")
      .Property("ResourcesLoadPatternEnum", &ILoadPattern::ResourcesLoadPatternEnum)
      .Property("SceneLoadPatternEnum", &ILoadPattern::SceneLoadPatternEnum);
  BindPattern<AssetBundleLoadPattern>(env, "AssetBundleLoadPattern");
  BindPattern<DefaultLoadPattern>(env, "DefaultLoadPattern");
  BindPattern<OriginalResourcesLoadPattern>(env, "OriginalResourcesLoadPattern");
  BindPattern<StreamingResourcesLoadPattern>(env, "StreamingResourcesLoadPattern");
}
