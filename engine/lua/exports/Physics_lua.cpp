/*
 * Gives scripts ray casts, layer masks, colliders and rigid bodies. A cast starts from a Ray,
 * fills in the optional limits and returns hits as values, from which a script reads the collider,
 * transform or rigidbody. CastNearest answers for one hit and CastAll returns a list, both after
 * checking that the runtime exists.
 */
#include "engine/physics/Physics.h"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/LayerMask.h"
#include "engine/core/Transform.h"
#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PrimitiveColliders.h"
#include "engine/physics/Rigidbody.h"

namespace Engine::Lua {

namespace {

// The hit comes back after the answer, as scripts read an out argument: ok, hit.
std::tuple<bool, std::optional<RaycastHit>> CastNearest(const Ray& ray, std::optional<float> maxDistance,
                                                        std::optional<int> layerMask) {
  // Checked before the physics call, so a script run without an engine gets a Lua error.
  RequireRuntime();
  RaycastHit hit;
  // Just nil brings in the defaults, which are unlimited distance and the default layers. A
  // layerMask of 0 is a given value and is passed on as a mask with no layers in it.
  if (!Physics::Raycast(ray, hit, maxDistance.value_or(Physics::kInfinity),
                        layerMask.value_or(LayerMask::DefaultRaycastLayers)))
    return {false, std::nullopt};
  return {true, hit};
}

// A miss gives an empty list, not nil.
std::vector<RaycastHit> CastAll(const Ray& ray, std::optional<float> maxDistance, std::optional<int> layerMask) {
  RequireRuntime();
  return Physics::RaycastAll(ray, maxDistance.value_or(Physics::kInfinity),
                             layerMask.value_or(LayerMask::DefaultRaycastLayers));
}

}  // namespace

// The colliders' and the body's fields come from their field lists.
void BindPhysicsLua(LuaEnv& env) {
  ClassBinder<LayerMask>(env, "Engine.LayerMask")
      .Function("NameToLayer", &LayerMask::NameToLayer)
      .Function("LayerToName", &LayerMask::LayerToName)
      .Function("GetMask", &LayerMask::GetMask);

  // The constructor gives scripts an empty hit to start with. The properties have no setters, and
  // collider is resolved from its handle at each read, so it can turn nil once the collider is
  // gone.
  ClassBinder<RaycastHit>(env, "Engine.RaycastHit")
      .Constructor([] { return RaycastHit{}; })
      .Property("point", [](const RaycastHit& h) { return h.point; })
      .Property("normal", [](const RaycastHit& h) { return h.normal; })
      .Property("distance", [](const RaycastHit& h) { return h.distance; })
      .Property("collider", [](const RaycastHit& h) { return h.collider.Get(); })
      .Property("transform", &RaycastHit::transform)
      .Property("rigidbody", &RaycastHit::rigidbody);

  // The base is bound before the four shapes, which add nothing by hand.
  ClassBinder<Collider>(env, "Engine.Collider")
      .Property("bounds", &Collider::bounds)
      .Property("attachedRigidbody", &Collider::attachedRigidbody);
  ClassBinder<BoxCollider>(env, "Engine.BoxCollider");
  ClassBinder<SphereCollider>(env, "Engine.SphereCollider");
  ClassBinder<CapsuleCollider>(env, "Engine.CapsuleCollider");
  ClassBinder<MeshCollider>(env, "Engine.MeshCollider");
  ClassBinder<Rigidbody>(env, "Engine.Rigidbody")
      .Field("velocity", &Rigidbody::velocity)
      .Field("angularVelocity", &Rigidbody::angularVelocity);

  // Layer arguments to the casts are bit masks, not layer numbers: layer 3 is 1 << 3, or 8.
  // IgnoreRaycastLayer is therefore shifted from its layer number, so that it can be combined with
  // the other two constants.
  ClassBinder<Physics>(env, "Engine.Physics")
      .Constant("DefaultRaycastLayers", LayerMask::DefaultRaycastLayers)
      .Constant("AllLayers", LayerMask::AllLayers)
      .Constant("IgnoreRaycastLayer", 1 << LayerMask::kIgnoreRaycastLayer)
      .Function("Raycast", &CastNearest)
      .Function("RaycastAll", &CastAll)
      .Function("SyncTransforms", &LiveCall<&Physics::SyncTransforms>::Call);
}

}  // namespace Engine::Lua
