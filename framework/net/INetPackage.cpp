/*
 * Default behaviour for packages that don't override the JSON conversions, plus the text entry
 * point, which parses and passes the result to the virtual JSON overload.
 */
#include "framework/net/INetPackage.h"

#include "engine/core/Format.h"
#include "engine/core/Log.h"

namespace TAVRO {

nlohmann::json INetPackage::ToJson() { return nullptr; }

void INetPackage::SerializeFromJson(const nlohmann::json&) {}

bool INetPackage::SerializeFromJson(const std::string& text) {
  nlohmann::json data;
  try {
    data = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    // The parser's message quotes the text, which may carry device ids.
    Engine::Log::Error("INetPackage.SerializeFromJson: the text (" + Engine::Format::UInt(text.size()) +
                       " bytes) is not JSON (error at byte " + Engine::Format::UInt(e.byte) + ")");
    return false;
  }
  // True means the text parsed, not that the package found its fields.
  SerializeFromJson(data);
  return true;
}

}  // namespace TAVRO
