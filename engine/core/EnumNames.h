#pragma once
// One names table per enum: the names log lines print, Lua scripts read as
// CS.<Enum>.<Name> and parsers accept. The table sits next to the enum, as a
// function found through the enum's type (in its namespace, or a friend of the
// class that holds it):
//
//   enum class GameState : int32_t { NotInstall = 0, CanUpdate = 1, Latest = 2 };
//   constexpr auto EnumNamesOf(GameState) {
//     using enum GameState;
//     return Engine::EnumTable<GameState>({{NotInstall, "NotInstall"}, {CanUpdate, "CanUpdate"}, {Latest, "Latest"}});
//   }
//
// Entries go in declaration order: Lua builds its table in that order.
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/Format.h"

namespace Engine {

template <class E>
struct EnumName {
  E value;
  const char* name;
};

template <class E, std::size_t N>
constexpr std::array<EnumName<E>, N> EnumTable(const EnumName<E> (&entries)[N]) {
  return std::to_array(entries);
}

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) { EnumNamesOf(e); };

template <NamedEnum E>
class EnumNames {
 public:
  using Number = std::underlying_type_t<E>;

  static constexpr std::span<const EnumName<E>> All() { return kTable; }

  // The value's name, or null for a value outside the table.
  static constexpr const char* Find(E value) {
    for (const auto& entry : kTable)
      if (entry.value == value) return entry.name;
    return nullptr;
  }
  static constexpr bool Contains(E value) { return Find(value) != nullptr; }

  // The value's name; its number in decimal for a value outside the table.
  static std::string ToString(E value) {
    if (const char* name = Find(value)) return name;
    return Format::Int(static_cast<long long>(static_cast<Number>(value)));
  }

  // The value of that exact name (case counts), or none.
  static constexpr std::optional<E> Parse(std::string_view name) {
    for (const auto& entry : kTable)
      if (name == entry.name) return entry.value;
    return std::nullopt;
  }

 private:
  static constexpr auto kTable = EnumNamesOf(E{});
};

}  // namespace Engine
