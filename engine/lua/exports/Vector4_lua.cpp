/*
 * Binds the four-component vector with construction, component access, equality and text form. It
 * has its own binder instead of BindVector, and offers no arithmetic or length functions to
 * scripts.
 */
#include <optional>

#include "engine/core/Format.h"
#include "engine/core/Math.h"
#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"

namespace Engine::Lua {

// A value, copied like Vector2 and Vector3; materials' vectors and sprite borders.
void BindVector4Lua(LuaEnv& env) {
  using Opt = std::optional<float>;
  // Shared by Vector4.new and the constructor so that both fill in missing components alike:
  // Vector4(1, 2) gives x 1, y 2, z 0, w 0.
  auto make = [](Opt x, Opt y, Opt z, Opt w) { return Vector4(x.value_or(0), y.value_or(0), z.value_or(0), w.value_or(0)); };
  ClassBinder<Vector4>(env, "Engine.Vector4")
      .Function("new", make)
      .Constructor(make)
      .Property("x", [](const Vector4& v) { return v.x; }, [](Vector4& v, float f) { v.x = f; })
      .Property("y", [](const Vector4& v) { return v.y; }, [](Vector4& v, float f) { v.y = f; })
      .Property("z", [](const Vector4& v) { return v.z; }, [](Vector4& v, float f) { v.z = f; })
      .Property("w", [](const Vector4& v) { return v.w; }, [](Vector4& v, float f) { v.w = f; })
      .Meta("__eq", [](const Vector4& a, const Vector4& b) { return a == b; })
      .Meta("__tostring", [](const Vector4& v) {
        // Builds the text as four components in x, y, z, w order, parted by commas and in
        // parentheses.
        return "(" + Format::Float(v.x) + ", " + Format::Float(v.y) + ", " + Format::Float(v.z) + ", " +
               Format::Float(v.w) + ")";
      });
}

}  // namespace Engine::Lua
