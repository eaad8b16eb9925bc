#pragma once
// Field codec for small value structs a component holds (a colour block, sprite
// names): the struct lists its members once, as a class lists its fields,
//
//   static constexpr auto MemberFields() { return std::tuple{FieldDef{"normalColor", &ColorBlock::normalColor}, ...}; }
//
// and templates give it as an object of those members (missing ones keep their
// default, unknown ones are refused).
#include <string>
#include <tuple>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "engine/core/FieldDef.h"
#include "engine/core/TypeRegistry.h"

namespace Engine {

template <class S>
concept HasMemberFields = requires { S::MemberFields(); };

template <class S>
struct FieldCodec<S, std::enable_if_t<HasMemberFields<S>>> {
  static void Read(const nlohmann::json& j, S& v, FieldContext& ctx) {
    if (!j.is_object()) throw nlohmann::json::type_error::create(302, "expected an object", &j);
    S out = v;
    for (auto& [key, value] : j.items()) {
      bool known = false;
      std::apply(
          [&](const auto&... f) {
            ((key == f.name ? (FieldCodec<std::decay_t<decltype(out.*(f.member))>>::Read(value, out.*(f.member), ctx),
                               known = true)
                            : false),
             ...);
          },
          S::MemberFields());
      if (!known) throw nlohmann::json::type_error::create(302, "unknown member \"" + key + "\"", &j);
    }
    v = out;
  }
  static nlohmann::json Write(const S& v) {
    nlohmann::json out = nlohmann::json::object();
    std::apply(
        [&](const auto&... f) {
          ((out[f.name] = FieldCodec<std::decay_t<decltype(v.*(f.member))>>::Write(v.*(f.member))), ...);
        },
        S::MemberFields());
    return out;
  }
};

}  // namespace Engine
