#pragma once
// Field codec for records held by a share (a data asset's sprite records, its trim
// record): null gives none, an object a new record read member by member
// (engine/ui/StructFields.h).
#include <memory>
#include <type_traits>

#include "engine/core/TypeRegistry.h"
#include "engine/ui/StructFields.h"

template <class S>
struct Engine::FieldCodec<std::shared_ptr<S>, std::enable_if_t<Engine::HasMemberFields<S> && !std::is_base_of_v<Engine::Object, S>>> {
  static void Read(const nlohmann::json& j, std::shared_ptr<S>& v, FieldContext& ctx) {
    if (j.is_null()) {
      v.reset();
      return;
    }
    auto record = std::make_shared<S>();
    FieldCodec<S>::Read(j, *record, ctx);
    v = std::move(record);
  }
  static nlohmann::json Write(const std::shared_ptr<S>& v) { return v ? FieldCodec<S>::Write(*v) : nlohmann::json(); }
};
