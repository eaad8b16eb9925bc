#pragma once
// JSON read into an object that keeps member order, in time linear in the number of
// members: nlohmann::ordered_json::parse looks every new key up in the member list of
// its object, which makes an object of 100,000 keys take seconds.
#include <string_view>

#include <nlohmann/json.hpp>

namespace Engine {

// The value nlohmann::ordered_json::parse gives (the same values, member order,
// repeated keys (the last value, at the first key's place) and exceptions).
nlohmann::ordered_json ParseOrderedJson(std::string_view text);

}  // namespace Engine
