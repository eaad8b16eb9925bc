#pragma once
// Base of the packages the HTTP session layer and the socket client carry:
// a package turns itself into JSON and reads itself back from JSON.
#include <string>

#include <nlohmann/json.hpp>

namespace TAVRO {

class INetPackage {
 public:
  virtual ~INetPackage() = default;

  // None (a JSON null) unless a package says otherwise.
  virtual nlohmann::json ToJson();
  // Does nothing unless a package reads its fields here.
  virtual void SerializeFromJson(const nlohmann::json& data);
  // Parses the text and hands it to the JSON form. Text that is not JSON is
  // logged (its length, never its content) and answers false.
  // A package overriding only the JSON form adds `using INetPackage::SerializeFromJson;`.
  virtual bool SerializeFromJson(const std::string& text);
};

}  // namespace TAVRO
