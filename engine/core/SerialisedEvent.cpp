/*
 * Turns an event's persistent calls from JSON into a list, writes them back, and raises them.
 * ReadCalls fills mCalls, with ArgumentOf converting each argument; WriteCalls goes the other way
 * through ArgumentJson. InvokePersistent, which SerialisedEvent::Invoke runs ahead of its
 * listeners, passes each call to a whole GameObject or, through CallComponent, to one component.
 */
#include "engine/core/SerialisedEvent.h"

#include <exception>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace Engine {
namespace {

using nlohmann::json;

bool ArgumentOf(const json& value, MessageArg& out) {
  // The integer test must come before is_number, which is true for integers as well: 2 is kept as
  // int64_t, 2.0 as double. Null, arrays and objects return false and leave out as it was.
  if (value.is_boolean()) out = value.get<bool>();
  else if (value.is_number_integer()) out = value.get<int64_t>();
  else if (value.is_number()) out = value.get<double>();
  else if (value.is_string()) out = value.get<std::string>();
  else return false;
  return true;
}

json ArgumentJson(const MessageArg& arg) {
  return std::visit(
      [](auto&& v) -> json {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::monostate>) return nullptr;
        else return v;
      },
      arg);
}

void CallComponent(Component& c, const std::string& method, const MessageArg& arg) {
  // Catching here lets the calls that follow in the list still run. A handler registered with the
  // type wins over a dynamic one of the same name.
  try {
    if (const MessageInfo* m = c.GetType().FindMessage(method)) m->invoke(c, arg);
    else if (c.HasDynamicHandler(method)) c.OnDynamicMessage(method, arg);
    else Log::Warning("SerialisedEvent: " + c.GetType().name + " on " + Log::Quote(c.GetName()) + " has no handler " + Log::Quote(method), &c);
  } catch (const std::exception& e) {
    Log::Error(std::string("Exception in ") + c.GetType().name + " on " + c.GetName() + ": " + e.what(), &c);
  }
}

}  // namespace

void SerialisedEventBase::ReadCalls(const json& j, FieldContext& ctx) {
  // Cleared before any check, so a null or malformed value leaves the event with no calls rather
  // than its old ones.
  mCalls.clear();
  if (j.is_null()) return;
  if (!j.is_array()) {
    ctx.FieldError("an event must be an array of calls");
    return;
  }
  for (const json& entry : j) {
    auto method = entry.is_object() ? entry.find("method") : entry.end();
    auto target = entry.is_object() ? entry.find("target") : entry.end();
    if (!entry.is_object() || method == entry.end() || !method->is_string() || target == entry.end()) {
      ctx.FieldError("a call needs a \"target\" reference and a \"method\" name");
      continue;
    }
    PersistentCall call;
    call.method = method->get<std::string>();
    call.target = Ref<Object>(ctx.ResolveObject(*target, Object::StaticType()));
    if (!call.target) continue;  // the reader reported why
    if (auto arg = entry.find("argument"); arg != entry.end() && !ArgumentOf(*arg, call.argument)) {
      ctx.FieldError("a call's \"argument\" must be a flag, a number or a text");
      continue;
    }
    mCalls.push_back(std::move(call));
  }
}

json SerialisedEventBase::WriteCalls() const {
  json out = json::array();
  for (const PersistentCall& call : mCalls) {
    json entry = {{"method", call.method}, {"target", call.target ? json(call.target->GetName()) : json()}};
    // The key is left out when there is no argument, because ReadCalls rejects a null one.
    if (HasArg(call.argument)) entry["argument"] = ArgumentJson(call.argument);
    out.push_back(std::move(entry));
  }
  return out;
}

void SerialisedEventBase::InvokePersistent(const MessageArg& eventArgument) const {
  if (mCalls.empty()) return;
  const std::vector<PersistentCall> calls = mCalls;  // a call may change the list: it counts from the next raise
  for (const PersistentCall& call : calls) {
    Object* target = call.target.Get();
    if (!target) continue;
    // The call's own argument wins: an event raised with 5 sends 2 to a call that stores 2, and 5
    // to a call that stores none.
    const MessageArg& arg = HasArg(call.argument) ? call.argument : eventArgument;
    if (auto* go = dynamic_cast<GameObject*>(target)) go->SendMessage(call.method, arg);
    else if (auto* c = dynamic_cast<Component*>(target)) CallComponent(*c, call.method, arg);
  }
}

}  // namespace Engine
