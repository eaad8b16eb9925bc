/*
 * Exposes the promise operations to Lua, both as statics of PromiseExtensions and as methods of
 * the promise class. Thin wrappers turn the Lua function into a C++ handler and pass it to the
 * operation of the same name. Both bindings go through BindOperations, so a new operation is added
 * there once and appears in both places.
 */
#include "luahost/PromiseExtensions.h"

#include <functional>
#include <memory>

#include "engine/lua/ClassBinder.h"
#include "luahost/LuaBehaviour.h"
#include "luahost/LuaHostLua.h"
#include "luahost/ObjectValue_lua.h"

namespace {

using Engine::Lua::ClassBinder;
using Engine::Lua::LuaFunction;
using ObjectPtr = PromiseExtensions::ObjectPtr;
using ObjectPromise = PromiseExtensions::ObjectPromise;

// A Lua handler of one argument as the C++ one (empty for nil).
template <class A>
std::function<void(A)> Handler(const LuaFunction& fn) {
  // An empty std::function tests false, so the operations skip the call for nil but still check
  // the kind and settle the promise.
  if (!fn) return {};
  // The function is captured by copy because the promise may settle after the Lua call that passed
  // it has returned.
  return [fn](A arg) { fn.Invoke<void>(arg); };
}
// Unlike Handler, wraps the value in LuaObjectValue before passing it, as its static type does not
// say which kind of object it holds.
std::function<void(const ObjectPtr&)> ValueHandler(const LuaFunction& fn) {
  if (!fn) return {};
  return [fn](const ObjectPtr& value) { fn.Invoke<void>(LuaObjectValue{value}); };
}

PromiseArbo ToTexture2D(const ObjectPromise& p, const LuaFunction& fn) {
  return PromiseExtensions::ToTexture2D(p, Handler<const std::shared_ptr<Engine::Texture2D>&>(fn));
}
PromiseArbo ToGameObject(const ObjectPromise& p, const LuaFunction& fn) {
  return PromiseExtensions::ToGameObject(p, ValueHandler(fn));
}
PromiseArbo ToGameObjectInstantiate(const ObjectPromise& p, Engine::Transform* parent, const LuaFunction& fn) {
  return PromiseExtensions::ToGameObjectInstantiate(p, parent, Handler<Engine::GameObject*>(fn));
}
PromiseArbo ToTransform(const ObjectPromise& p, const LuaFunction& fn) {
  return PromiseExtensions::ToTransform(p, Handler<Engine::Transform*>(fn));
}
PromiseArbo ToLuaBehaviour(const ObjectPromise& p, const LuaFunction& fn) {
  return PromiseExtensions::ToLuaBehaviour(p, Handler<LuaBehaviour*>(fn));
}

// The five operations, as statics and as methods of every object promise.
template <class Binder, class Add>
void BindOperations(Binder& binder, Add add) {
  add(binder, "ToTexture2D", &ToTexture2D);
  add(binder, "ToGameObject", &ToGameObject);
  add(binder, "ToGameObjectInstantiate", &ToGameObjectInstantiate);
  add(binder, "ToTransform", &ToTransform);
  add(binder, "ToLuaBehaviour", &ToLuaBehaviour);
}

}  // namespace

void BindPromiseExtensionsLua(Engine::Lua::LuaEnv& env) {
  ClassBinder<PromiseExtensions> statics(env, "PromiseExtensions");
  BindOperations(statics, [](auto& b, const char* name, auto fn) { b.Function(name, fn); });
  ClassBinder<ObjectPromise> promise(env, "Engine.Promise");
  // As a method, the promise it is called on fills the first parameter, so p:ToTransform(fn)
  // reaches the same wrapper as PromiseExtensions.ToTransform(p, fn).
  BindOperations(promise, [](auto& b, const char* name, auto fn) { b.Method(name, fn); });
}
