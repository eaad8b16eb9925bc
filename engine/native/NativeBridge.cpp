/*
 * Connects the engine with one plug-in at a time, held in shared state behind a mutex. Outgoing
 * static calls take a copy of the plug-in pointer and run on that copy without the lock. Incoming
 * messages don't touch the plug-in at all: both send methods wrap their argument and go through
 * Post, which queues a closure on the Runtime.
 */
#include "engine/native/NativeBridge.h"

#include <mutex>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/PerRun.h"
#include "engine/core/Runtime.h"

namespace Engine {
namespace {
struct BridgeState {
  std::mutex mutex;
  PerRun<std::shared_ptr<NativePlugin>> plugin;  // set by each run
};
BridgeState& State() {
  static BridgeState* state = new BridgeState();  // plug-in threads may outlive static destructors
  return *state;
}
}  // namespace

void NativeBridge::SetPlugin(std::shared_ptr<NativePlugin> plugin) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().plugin = std::move(plugin);
}

// Returned by value, so a call in progress keeps its plug-in alive even if SetPlugin replaces it
// meanwhile.
std::shared_ptr<NativePlugin> NativeBridge::Plugin() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().plugin;
}

std::optional<std::string> NativeBridge::CallStatic(const std::string& className, const std::string& method,
                                                    std::vector<NativeValue> args) {
  // Called outside the lock: the plug-in may reply or swap plug-ins from inside.
  std::shared_ptr<NativePlugin> plugin = Plugin();
  if (!plugin) return std::nullopt;
  return plugin->CallStatic(NativeCall{className, method, std::move(args)});
}

void NativeBridge::SendToEngine(const std::string& objectName, const std::string& method, const std::string& arg) {
  Post(objectName, method, MessageArg(arg));
}

void NativeBridge::SendToEngineNoArg(const std::string& objectName, const std::string& method) {
  Post(objectName, method, MessageArg());
}

void NativeBridge::Post(const std::string& objectName, const std::string& method, MessageArg arg) {
  if (!Runtime::Exists()) {
    Log::Warning("Native message without a running engine dropped: " + Log::Quote(objectName) + ": " + Log::Quote(method));
    return;
  }
  // The closure owns copies of the names and argument because the caller's references may be gone
  // when it runs. The object is looked up at that moment, so one created after the message was
  // posted can still receive it.
  Runtime::Get().Post([objectName, method, arg = std::move(arg)] {
    GameObject* go = GameObject::Find(objectName);
    if (!go) {
      Log::Warning("Native message to missing object " + Log::Quote(objectName) + ": " + Log::Quote(method));
      return;
    }
    go->SendMessage(method, arg);
  });
}

}  // namespace Engine
