#pragma once
#include <cstdint>
#include <string>
#include <variant>

namespace Engine {

// The argument of a message sent by method name (none, flag, integer, number or text).
using MessageArg = std::variant<std::monostate, bool, int64_t, double, std::string>;

inline bool HasArg(const MessageArg& arg) { return !std::holds_alternative<std::monostate>(arg); }

}  // namespace Engine
