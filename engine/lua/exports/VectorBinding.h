/*
 * Builds the Lua class for a float vector of two or three components from one template. What
 * depends on the size is chosen at compile time, and the rest is written once for both. Operators
 * and most functions return a new vector, while Set, Normalize and the component setters change
 * the one they are called on.
 */
#pragma once
// The shared Lua surface of Vector2 and Vector3: values (copied, never shared),
// with x, y, z fields, arithmetic metamethods and the usual statics.
#include <optional>
#include <string>

#include "engine/core/Format.h"
#include "engine/core/Math.h"
#include "engine/lua/ClassBinder.h"

namespace Engine::Lua {

// N must be 2 or 3: the other branch below takes anything but 2 as three components and uses z and
// the cross product.
template <glm::length_t N>
void BindVector(LuaEnv& env, const std::string& fullName) {
  using V = glm::vec<N, float, glm::defaultp>;
  using Opt = std::optional<float>;
  ClassBinder<V> b(env, fullName);
  if constexpr (N == 2) {
    // A missing component is 0, so Vector2(5) gives x 5 and y 0.
    auto make = [](Opt x, Opt y) { return V(x.value_or(0), y.value_or(0)); };
    b.Function("new", make).Constructor(make);
    b.Method("Set", [](V& v, float x, float y) { v = V(x, y); });
  } else {
    auto make = [](Opt x, Opt y, Opt z) { return V(x.value_or(0), y.value_or(0), z.value_or(0)); };
    b.Function("new", make).Constructor(make);
    b.Method("Set", [](V& v, float x, float y, float z) { v = V(x, y, z); });
    b.StaticProperty("forward", [] { return V(0, 0, 1); });
    b.StaticProperty("back", [] { return V(0, 0, -1); });
    b.Property("z", [](const V& v) { return v.z; }, [](V& v, float f) { v.z = f; });
    b.Function("Cross", [](const V& a, const V& c) { return glm::cross(a, c); });
  }
  // Used by the property, the Normalize method and the static Normalize, so they agree on short
  // vectors. At a length of 1e-5 or less the result is zero, which avoids dividing by nothing; (3,
  // 4) has length 5 and gives (0.6, 0.8).
  auto normalized = [](const V& v) {
    float len = glm::length(v);
    return len > 1e-5f ? v / len : V(0.0f);
  };
  // Lerp limits t to 0 through 1, so a t of 1.5 returns the end and not a point beyond it.
  b.Property("x", [](const V& v) { return v.x; }, [](V& v, float f) { v.x = f; })
      .Property("y", [](const V& v) { return v.y; }, [](V& v, float f) { v.y = f; })
      .Property("magnitude", [](const V& v) { return glm::length(v); })
      .Property("sqrMagnitude", [](const V& v) { return glm::dot(v, v); })
      .Property("normalized", normalized)
      .Method("Normalize", [normalized](V& v) { v = normalized(v); })
      .StaticProperty("zero", [] { return V(0.0f); })
      .StaticProperty("one", [] { return V(1.0f); })
      .StaticProperty("up", [] {
        // Starts from zero and sets one component by name, which fits both sizes; a constructor
        // call would need a different number of arguments for each.
        V v(0.0f);
        v.y = 1;
        return v;
      })
      .StaticProperty("down", [] {
        V v(0.0f);
        v.y = -1;
        return v;
      })
      .StaticProperty("right", [] {
        V v(0.0f);
        v.x = 1;
        return v;
      })
      .StaticProperty("left", [] {
        V v(0.0f);
        v.x = -1;
        return v;
      })
      .Function("Distance", [](const V& a, const V& c) { return glm::distance(a, c); })
      .Function("Dot", [](const V& a, const V& c) { return glm::dot(a, c); })
      .Function("Lerp", [](const V& a, const V& c, float t) { return glm::mix(a, c, glm::clamp(t, 0.0f, 1.0f)); })
      .Function("Normalize", normalized)
      .Meta("__add", [](const V& a, const V& c) { return a + c; })
      .Meta("__sub", [](const V& a, const V& c) { return a - c; })
      .Meta("__unm", [](const V& a) { return -a; })
      .Meta("__eq", [](const V& a, const V& c) { return a == c; })
      // Scaling by a number, on either side.
      .Meta("__mul", [](lua_State* L) -> V {
        // Reads the raw stack because the number may be either operand: 2 * v and v * 2 both
        // arrive here. lua_type, unlike lua_isnumber, does not take a numeric string for a number.
        if (lua_type(L, 1) == LUA_TNUMBER) return LuaStack<float>::Get(L, 1) * LuaStack<V>::Get(L, 2);
        return LuaStack<V>::Get(L, 1) * LuaStack<float>::Get(L, 2);
      })
      .Meta("__div", [](const V& a, float k) { return a / k; })
      .Meta("__tostring", [](const V& v) {
        std::string text = "(";
        // The separator goes before every component except the first, so none trails at the end.
        for (glm::length_t i = 0; i < N; ++i) text += (i ? ", " : "") + Format::Float(v[i]);
        return text + ")";
      });
}

}  // namespace Engine::Lua
