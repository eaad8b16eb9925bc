/*
 * Gives Lua a promise of one object, a promise of a list of objects, and PromiseArbo as a kind of
 * the first. Script handlers are wrapped in C++ closures that hold the Lua function, and objects
 * cross as LuaObjectValue. On single-object promises, what a Then or Catch handler returns goes
 * through Follow, which picks the promise to continue with; list handlers' results are dropped.
 * Then and Catch on a single-object promise answer a PromiseArbo.
 */
#include "luahost/PromiseArbo.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/lua/ClassBinder.h"
#include "luahost/LuaHostLua.h"
#include "luahost/ObjectValue_lua.h"

namespace {

using Engine::Lua::ClassBinder;
using Engine::Lua::LuaFunction;
using Engine::Lua::LuaValue;
using ObjectPtr = PromiseArbo::ObjectPtr;
using ObjectPromise = PromiseArbo::ObjectPromise;
using ListPromise = Engine::Promise<std::vector<ObjectPtr>>;
using OptionalFunction = std::optional<LuaFunction>;

// An omitted argument and an empty function count the same: no handler.
bool Given(const OptionalFunction& fn) { return fn && fn->IsValid(); }

std::vector<LuaObjectValue> ToLua(const std::vector<ObjectPtr>& values) {
  std::vector<LuaObjectValue> out;
  out.reserve(values.size());
  for (const auto& v : values) out.push_back({v});
  return out;
}

// Members both promise kinds have.
template <class P>
void BindStates(ClassBinder<P>& binder) {
  // GetError answers an empty string unless the promise is rejected, so a script may call it in
  // any state.
  binder.Method("IsPending", &P::IsPending)
      .Method("IsResolved", &P::IsResolved)
      .Method("IsRejected", &P::IsRejected)
      .Method("GetError", [](const P& p) { return p.IsRejected() ? p.GetError() : std::string(); });
}

// The promise of an object-promise userdata (a PromiseArbo or the facade's), none for other values.
std::optional<ObjectPromise> PromiseOf(const LuaValue& value) {
  const Engine::Lua::LuaRef* ref = value.AsRef();
  lua_State* L = ref ? ref->State() : nullptr;
  // A value without a live reference, such as a number, leaves here before any Lua state is
  // touched.
  if (!L) return std::nullopt;
  Engine::Lua::LuaEnvCore::Entry entry(ref->LiveCore());
  std::optional<ObjectPromise> out;
  Engine::Lua::LuaEnvCore::Protected(L, [&](lua_State* S) {
    ref->Push(S);
    // The cast also takes a PromiseArbo, whose binding names ObjectPromise as its base. The copy
    // made here shares the original's state, so following it follows the script's own promise.
    if (Engine::Lua::LuaBox* box = Engine::Lua::ToBox(S, -1))
      if (void* p = Engine::Lua::CastBox(*box, Engine::Lua::ClassOf<ObjectPromise>(S)))
        out = *static_cast<ObjectPromise*>(p);
    lua_pop(S, 1);
  });
  return out;
}

// A handler's first result as the promise to follow: nil gives `otherwise`, a
// promise itself, an engine object a promise resolved with it.
ObjectPromise Follow(const std::vector<LuaValue>& results, ObjectPromise otherwise) {
  // Only the first result counts. If a Then handler gets object a and returns nothing, the next
  // step gets a again; if it returns object b, the next step gets b.
  if (results.empty() || results[0].IsNil()) return otherwise;
  // Promises are tried first because FromLua throws for a value that is no engine object, and a
  // promise is none.
  if (std::optional<ObjectPromise> promise = PromiseOf(results[0])) return *promise;
  return ObjectPromise::Resolved(LuaObjectValues::FromLua(results[0]));
}

}  // namespace

// Handlers answer nil (the value or error passes on), an engine object (the
// next value) or a promise (followed). Lists travel as Lua arrays.
void BindPromiseArboLua(Engine::Lua::LuaEnv& env) {
  ClassBinder<ObjectPromise> promise(env, "Engine.Promise");
  BindStates(promise);
  promise
      .Property("value",
                [](const ObjectPromise& p) { return LuaObjectValue{p.IsResolved() ? p.GetValue() : nullptr}; })
      .Method("Resolve", [](const ObjectPromise& p, LuaObjectValue v) { p.Resolve(std::move(v.value)); })
      .Method("Reject", [](const ObjectPromise& p, const std::string& error) { p.Reject(error); })
      .Method("Then",
              [](const ObjectPromise& p, const LuaFunction& onValue, const OptionalFunction& onError) {
                // The step may run long after this call has returned, so it captures the Lua
                // function by value.
                auto valueStep = [onValue](const ObjectPtr& v) {
                  if (!onValue) return ObjectPromise::Resolved(v);
                  return Follow(onValue.Call(LuaObjectValue{v}), ObjectPromise::Resolved(v));
                };
                // With no error handler the one-argument Then is used, and no rejection step is
                // installed here.
                if (!Given(onError)) return PromiseArbo(p.Then(valueStep));
                LuaFunction error = *onError;
                // A handler that returns nil leaves the chain rejected with the same error. To
                // recover, it has to return an object or a promise that resolves.
                return PromiseArbo(p.Then(valueStep, [error](const std::string& e) {
                  return Follow(error.Call(e), ObjectPromise::Rejected(e));
                }));
              })
      .Method("Catch",
              [](const ObjectPromise& p, const LuaFunction& onError) {
                return PromiseArbo(p.Catch([onError](const std::string& e) {
                  if (!onError) return ObjectPromise::Rejected(e);
                  return Follow(onError.Call(e), ObjectPromise::Rejected(e));
                }));
              })
      .Method("Done",
              [](const ObjectPromise& p, const OptionalFunction& onValue, const OptionalFunction& onError) {
                // Either function stays empty when the script gives no handler, and Done is still
                // called with both.
                std::function<void(const ObjectPtr&)> value;
                if (Given(onValue)) value = [fn = *onValue](const ObjectPtr& v) { fn.Invoke<void>(LuaObjectValue{v}); };
                ObjectPromise::RejectFn error;
                if (Given(onError)) error = [fn = *onError](const std::string& e) { fn.Invoke<void>(e); };
                p.Done(value, error);
              })
      .Function("All", [](const std::vector<ObjectPromise>& list) { return ObjectPromise::All(list); });

  ClassBinder<ListPromise> list(env, "Engine.ListPromise");
  BindStates(list);
  // Before it resolves, or once rejected, the list reads as an empty table where a single
  // promise's value reads as nil, so a script can loop over it without a check.
  list.Property("value",
                [](const ListPromise& p) { return ToLua(p.IsResolved() ? p.GetValue() : std::vector<ObjectPtr>()); })
      .Method("Then",
              [](const ListPromise& p, const LuaFunction& onValues, const OptionalFunction& onError) {
                // The handler only observes the values; it cannot replace them for a later step by
                // returning something.
                auto valuesStep = [onValues](const std::vector<ObjectPtr>& vs) {
                  if (onValues) onValues.Invoke<void>(ToLua(vs));
                };
                if (!Given(onError)) return p.Then(valuesStep);
                return p.Then(valuesStep, [fn = *onError](const std::string& e) { fn.Invoke<void>(e); });
              })
      .Method("Catch",
              [](const ListPromise& p, const LuaFunction& onError) {
                return p.Catch([onError](const std::string& e) {
                  if (onError) onError.Invoke<void>(e);
                });
              });

  // Naming the base gives a PromiseArbo the members bound above, so only the constructor is added
  // here.
  ClassBinder<PromiseArbo>(env, "PromiseArbo")
      .Base<ObjectPromise>()
      .Constructor([](const OptionalFunction& body) {
        // Without a body the promise stays pending until the script calls Resolve or Reject on it.
        if (!Given(body)) return PromiseArbo();
        return PromiseArbo([fn = *body](ObjectPromise::ResolveFn resolve, ObjectPromise::RejectFn reject) {
          // Taking a LuaObjectValue makes the argument pass through the Lua conversion, so nil
          // resolves with none and a value that is no engine object is a type error. Each wrapper
          // holds its own copy of the handler, so the script may keep it and settle the promise
          // after the body has returned.
          std::function<void(LuaObjectValue)> resolveFromLua = [resolve](LuaObjectValue v) {
            resolve(std::move(v.value));
          };
          std::function<void(std::string)> rejectFromLua = [reject](std::string error) { reject(error); };
          fn.Call(resolveFromLua, rejectFromLua);
        });
      });
}
