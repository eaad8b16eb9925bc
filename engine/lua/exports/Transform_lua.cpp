/*
 * Binds the transform's place, scale and hierarchy to Lua. Setting parent and the one-argument
 * SetParent run the same C++ call; the form with worldPositionStays adds a step that holds the
 * world pose.
 */
#include "engine/core/Transform.h"

#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"

namespace Engine::Lua {

void BindTransformLua(LuaEnv& env) {
  ClassBinder<Transform>(env, "Engine.Transform")
      .Property("position", &Transform::position, &Transform::SetPosition)
      .Field("localPosition", &Transform::localPosition)
      .Field("localScale", &Transform::localScale)
      .Property("localEulerAngles", &Transform::localEulerAngles, &Transform::SetLocalEulerAngles)
      .Property("lossyScale", &Transform::lossyScale)
      .Property("parent", &Transform::parent, &Transform::SetParent)
      .Method("SetParent", &Transform::SetParent)
      .Method("SetParent", [](Transform& t, Transform* parent, bool worldPositionStays) {
        if (!worldPositionStays) return t.SetParent(parent);
        // The world pose must be read before the parent changes and written back after, or it
        // would be the pose under the new parent. Scale is not written back.
        Vector3 position = t.position();
        Quaternion rotation = t.rotation();
        t.SetParent(parent);
        t.SetPosition(position);
        t.SetRotation(rotation);
      })
      .Property("childCount", &Transform::childCount)
      .Method("GetChild", &Transform::GetChild)
      .Method("Find", &Transform::Find)
      .Method("TransformPoint", &Transform::TransformPoint)
      .Method("InverseTransformPoint", &Transform::InverseTransformPoint);
}

}  // namespace Engine::Lua
