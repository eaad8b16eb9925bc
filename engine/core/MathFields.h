#pragma once
// Field codecs for the math types: vectors and quaternions as JSON arrays
// ([x, y, z], quaternions [x, y, z, w]), colours as [r, g, b, a] or {"r": .., ...},
// rects as [x, y, width, height] or {"x": .., "y": .., "width": .., "height": ..}.
// Include it wherever a type with such fields is registered.
#include <algorithm>
#include <iterator>

#include <nlohmann/json.hpp>

#include "engine/core/Format.h"
#include "engine/core/Math.h"
#include "engine/core/Rect.h"
#include "engine/core/TypeRegistry.h"

namespace Engine {

namespace detail {
// Reads exactly N numbers from an array; throws json's type_error on any other shape.
template <int N>
void ReadFloats(const nlohmann::json& j, float* out) {
  if (!j.is_array() || j.size() != static_cast<size_t>(N))
    throw nlohmann::json::type_error::create(
        302, "expected an array of " + Format::Int(N) + " numbers", &j);
  for (int i = 0; i < N; ++i) out[i] = j[static_cast<size_t>(i)].get<float>();
}
}  // namespace detail

template <glm::length_t N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
  using V = glm::vec<N, float, glm::defaultp>;
  static void Read(const nlohmann::json& j, V& v, FieldContext&) {
    float f[N];
    detail::ReadFloats<N>(j, f);
    for (glm::length_t i = 0; i < N; ++i) v[i] = f[i];
  }
  static nlohmann::json Write(const V& v) {
    nlohmann::json out = nlohmann::json::array();
    for (glm::length_t i = 0; i < N; ++i) out.push_back(v[i]);
    return out;
  }
};

template <>
struct FieldCodec<Quaternion> {
  static void Read(const nlohmann::json& j, Quaternion& q, FieldContext&) {
    float f[4];
    detail::ReadFloats<4>(j, f);
    q = Quaternion(f[3], f[0], f[1], f[2]);  // glm takes w first
  }
  static nlohmann::json Write(const Quaternion& q) { return nlohmann::json::array({q.x, q.y, q.z, q.w}); }
};

template <>
struct FieldCodec<Color> {
  // Alpha may be left out; an object may name any of r, g, b, a (the rest stay 1).
  static void Read(const nlohmann::json& j, Color& c, FieldContext&) {
    if (j.is_object()) {
      Color out;
      static constexpr std::pair<const char*, float Color::*> kParts[] = {
          {"r", &Color::r}, {"g", &Color::g}, {"b", &Color::b}, {"a", &Color::a}};
      for (auto& [key, value] : j.items()) {
        auto part = std::find_if(std::begin(kParts), std::end(kParts), [&](auto& p) { return key == p.first; });
        if (part == std::end(kParts))
          throw nlohmann::json::type_error::create(302, "unknown colour part \"" + key + "\"", &j);
        out.*(part->second) = value.get<float>();
      }
      c = out;
      return;
    }
    if (j.is_array() && j.size() == 3) {
      float f[3];
      detail::ReadFloats<3>(j, f);
      c = {f[0], f[1], f[2], 1.0f};
      return;
    }
    float f[4];
    detail::ReadFloats<4>(j, f);
    c = {f[0], f[1], f[2], f[3]};
  }
  static nlohmann::json Write(const Color& c) { return nlohmann::json::array({c.r, c.g, c.b, c.a}); }
};

template <>
struct FieldCodec<Rect> {
  // An object may name any of x, y, width, height (the rest stay 0).
  static void Read(const nlohmann::json& j, Rect& r, FieldContext&) {
    if (j.is_object()) {
      Rect out;
      static constexpr std::pair<const char*, float Rect::*> kParts[] = {
          {"x", &Rect::x}, {"y", &Rect::y}, {"width", &Rect::width}, {"height", &Rect::height}};
      for (auto& [key, value] : j.items()) {
        auto part = std::find_if(std::begin(kParts), std::end(kParts), [&](auto& p) { return key == p.first; });
        if (part == std::end(kParts))
          throw nlohmann::json::type_error::create(302, "unknown rect part \"" + key + "\"", &j);
        out.*(part->second) = value.get<float>();
      }
      r = out;
      return;
    }
    float f[4];
    detail::ReadFloats<4>(j, f);
    r = {f[0], f[1], f[2], f[3]};
  }
  static nlohmann::json Write(const Rect& r) { return nlohmann::json::array({r.x, r.y, r.width, r.height}); }
};

}  // namespace Engine
