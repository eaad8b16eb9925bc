// The simulated plug-in's table: the bytes as the table file, then the calls it
// names made through the native bridge (with no, an integer and a text argument)
// and its replies delivered at the next frame.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/native/NativeBridge.h"
#include "engine/native/SimulatedPlugin.h"
#include "fuzz/FuzzSupport.h"

namespace {

constexpr size_t kMaxCalls = 16;

// The class and method names the table mentions, so that the calls reach its entries.
std::vector<std::pair<std::string, std::string>> NamedCalls(const uint8_t* data, size_t size) {
  std::vector<std::pair<std::string, std::string>> calls;
  const nlohmann::json table = nlohmann::json::parse(data, data + size, nullptr, false);
  if (!table.is_object()) return calls;
  if (auto answers = table.find("answers"); answers != table.end() && answers->is_object())
    for (const auto& [className, methods] : answers->items())
      if (methods.is_object())
        for (const auto& [method, unused] : methods.items()) calls.emplace_back(className, method);
  if (auto replies = table.find("replies"); replies != table.end() && replies->is_array())
    for (const auto& reply : *replies)
      if (reply.is_object() && reply.value("class", nlohmann::json()).is_string() &&
          reply.value("method", nlohmann::json()).is_string())
        calls.emplace_back(reply["class"].get<std::string>(), reply["method"].get<std::string>());
  if (calls.size() > kMaxCalls) calls.resize(kMaxCalls);
  return calls;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ArboFuzz::EnsureRuntime();
  auto plugin = Engine::SimulatedPlugin::LoadFile(ArboFuzz::WriteScratch("plugin.json", data, size));
  Engine::NativeBridge::SetPlugin(plugin);
  for (const auto& [className, method] : NamedCalls(data, size)) {
    Engine::NativeBridge::CallStatic(className, method);
    Engine::NativeBridge::CallStatic(className, method, {int64_t{16}});
    Engine::NativeBridge::CallStatic(className, method, {std::string("text"), int64_t{7}});
  }
  plugin->Calls();
  ArboFuzz::Step(1);
  Engine::NativeBridge::SetPlugin(nullptr);
  ArboFuzz::DestroyAllObjects();
  return 0;
}
