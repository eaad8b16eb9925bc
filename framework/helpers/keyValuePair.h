#pragma once
#include <string>

#include "engine/core/TypeRegistry.h"

// One text pair of the settings asset (the promotion-game table).
class keyValuePair {
 public:
  keyValuePair() = default;
  keyValuePair(std::string k, std::string v) : key(std::move(k)), value(std::move(v)) {}

  std::string key;
  std::string value;
};

// Read from and written as {"key": "...", "value": "..."}; a missing member keeps "".
template <>
struct Engine::FieldCodec<keyValuePair> {
  static void Read(const nlohmann::json& j, keyValuePair& v, FieldContext&) {
    if (j.is_null()) return;
    if (auto it = j.find("key"); it != j.end() && !it->is_null()) v.key = it->get<std::string>();
    if (auto it = j.find("value"); it != j.end() && !it->is_null()) v.value = it->get<std::string>();
  }
  static nlohmann::json Write(const keyValuePair& v) { return {{"key", v.key}, {"value", v.value}}; }
};
