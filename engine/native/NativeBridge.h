#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/MessageArg.h"
#include "engine/native/NativePlugin.h"

namespace Engine {

// The bridge to the native plug-in: static calls go out to the plug-in set
// here; messages come back to scene objects by name on the main thread.
class NativeBridge {
 public:
  static void SetPlugin(std::shared_ptr<NativePlugin> plugin);
  static std::shared_ptr<NativePlugin> Plugin();

  // Answers std::nullopt when no plug-in is set or it has nothing to answer.
  static std::optional<std::string> CallStatic(const std::string& className, const std::string& method,
                                               std::vector<NativeValue> args = {});

  // From any thread: at the start of the next frame, sends the message by
  // method name to the active scene object of that name (dropped with a warning
  // when there is none).
  static void SendToEngine(const std::string& objectName, const std::string& method, const std::string& arg);
  static void SendToEngineNoArg(const std::string& objectName, const std::string& method);

 private:
  static void Post(const std::string& objectName, const std::string& method, MessageArg arg);
};

}  // namespace Engine
