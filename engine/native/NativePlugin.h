#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Engine {

// An argument of a static call into the native side.
using NativeValue = std::variant<int64_t, std::string>;

struct NativeCall {
  std::string className, method;
  std::vector<NativeValue> args;

  bool operator==(const NativeCall&) const = default;
};

// The platform side of the bridge: answers static calls by class and method
// name (std::nullopt when it has nothing to answer) and replies later through
// NativeBridge::SendToEngine.
class NativePlugin {
 public:
  virtual ~NativePlugin() = default;
  virtual std::optional<std::string> CallStatic(const NativeCall& call) = 0;
};

}  // namespace Engine
