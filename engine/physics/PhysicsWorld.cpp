/*
 * Mirrors enabled colliders into a Bullet collision world and answers ray casts and bounds queries
 * from it. Add only records an entry; its shape, pose and place in Bullet's world come from Sync,
 * which SyncTransforms runs over the entries. Casts and BoundsOf call SyncIfStale first, so they
 * see poses from this frame's sync. A cast is then cut to a finite length by Reach, filtered by
 * Accepts and turned into RaycastHits by HitOf. Each collider stores its world and entry index,
 * which Add and Remove must keep in step with mEntries.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <btBulletCollisionCommon.h>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Mesh.h"

namespace Engine {

// The world is declared last because it keeps pointers to the other three: it is built after them
// and destroyed before them.
struct PhysicsWorld::Impl {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &configuration};
};

// Bullet holds raw pointers to the object and its shape, so entries sit behind unique_ptr and keep
// their address when mEntries grows or is reordered.
struct PhysicsWorld::Entry {
  Collider* collider = nullptr;
  btCollisionObject object;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleMesh> triangles;  // what a mesh shape points into
  // built and builtScale record what the shape was made from; Sync compares against them to decide
  // on a rebuild.
  ColliderShape built;
  Vector3 builtScale{0, 0, 0};
  Vector3 position{0, 0, 0};
  Quaternion rotation{1, 0, 0, 0};
  bool shapeMade = false;  // built once (maybe as none)
  bool hasPose = false;
  bool inWorld = false;
};

namespace {

btVector3 Bt(const Vector3& v) { return {v.x, v.y, v.z}; }
Vector3 Glm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

float MaxOf(float a, float b) { return std::max(std::abs(a), std::abs(b)); }

// Bullet's capsule height is only the cylinder between the caps, so both radii come off the full
// height. With height 2, radius 0.5, direction 1 and scale (1, 3, 2), the radius is 0.5 * 2 = 1
// and the cylinder 2 * 3 - 2 = 4. A negative result becomes 0.
std::unique_ptr<btCollisionShape> MakeCapsule(const ColliderShape& s, const Vector3& scale) {
  const int axis = std::clamp(s.direction, 0, 2);
  const float along = std::abs(scale[axis]);
  const float across = MaxOf(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
  const float radius = std::abs(s.radius) * across;
  const float cylinder = std::max(0.0f, std::abs(s.height) * along - 2 * radius);
  if (axis == 0) return std::make_unique<btCapsuleShapeX>(radius, cylinder);
  if (axis == 2) return std::make_unique<btCapsuleShapeZ>(radius, cylinder);
  return std::make_unique<btCapsuleShape>(radius, cylinder);
}

// The mesh's triangles scaled; none when it has no triangle.
std::unique_ptr<btTriangleMesh> MakeTriangles(const Mesh& mesh, const Vector3& scale) {
  const std::vector<Vector3>& v = mesh.vertices();
  auto triangles = std::make_unique<btTriangleMesh>();
  for (int sub = 0; sub < mesh.subMeshCount(); ++sub) {
    const std::vector<int>& index = mesh.GetTriangles(sub);
    // Indices left over after the last full triple are ignored.
    for (size_t i = 0; i + 2 < index.size(); i += 3)
      triangles->addTriangle(Bt(v[static_cast<size_t>(index[i])] * scale),
                             Bt(v[static_cast<size_t>(index[i + 1])] * scale),
                             Bt(v[static_cast<size_t>(index[i + 2])] * scale));
  }
  if (triangles->getNumTriangles() == 0) return nullptr;
  return triangles;
}

// Colliders a cast looks at: on the mask's layers and not on their way out.
bool Accepts(const btBroadphaseProxy* proxy, int layerMask) {
  const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  const auto* collider = static_cast<const Collider*>(object->getUserPointer());
  const GameObject* go = collider->gameObject();
  // The layer's range is checked before it is used as a shift count below. With mask 5 (bits 0 and
  // 2), layers 0 and 2 pass and layer 1 does not.
  if (!go || collider->IsDestroyRequested() || go->IsDestroyRequested() || go->layer < 0 || go->layer >= LayerMask::kLayerCount) return false;
  return (static_cast<unsigned>(layerMask) >> go->layer) & 1u;
}

struct ClosestHit : btCollisionWorld::ClosestRayResultCallback {
  ClosestHit(const btVector3& from, const btVector3& to, int mask) : ClosestRayResultCallback(from, to), mask(mask) {}
  // Replaces Bullet's own group and mask test, so the object's current layer decides at each cast
  // without adding it to the world again.
  bool needsCollision(btBroadphaseProxy* proxy) const override { return Accepts(proxy, mask); }
  int mask;
};

struct AllHits : btCollisionWorld::AllHitsRayResultCallback {
  AllHits(const btVector3& from, const btVector3& to, int mask) : AllHitsRayResultCallback(from, to), mask(mask) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return Accepts(proxy, mask); }
  int mask;
};

RaycastHit HitOf(const btCollisionObject* object, const btVector3& point, const btVector3& normal, float distance) {
  RaycastHit hit;
  hit.point = Glm(point);
  // A zero normal stays zero, as normalising it would divide by zero.
  hit.normal = glm::length(Glm(normal)) > 0 ? glm::normalize(Glm(normal)) : Vector3(0);
  hit.distance = distance;
  hit.collider = Ref<Collider>(static_cast<Collider*>(object->getUserPointer()));
  return hit;
}

}  // namespace

PhysicsWorld::PhysicsWorld(Runtime&) : mImpl(std::make_unique<Impl>()) {}

PhysicsWorld::~PhysicsWorld() {
  // Objects leave Bullet's world before their entries are freed. Clearing mWorld keeps a collider
  // that outlives this world from calling Remove on it.
  for (auto& entry : mEntries) {
    if (entry->inWorld) mImpl->world.removeCollisionObject(&entry->object);
    entry->collider->mWorld = nullptr;
  }
  mEntries.clear();
}

PhysicsWorld& PhysicsWorld::Get() { return Runtime::Get().Service<PhysicsWorld>(); }

void PhysicsWorld::Add(Collider& collider) {
  if (collider.mWorld) return;
  auto entry = std::make_unique<Entry>();
  entry->collider = &collider;
  // The way back from a Bullet object to its collider, used by Accepts and HitOf.
  entry->object.setUserPointer(&collider);
  collider.mWorld = this;
  collider.mEntry = mEntries.size();
  mEntries.push_back(std::move(entry));
  mStale = true;
}

// Does nothing for a collider not in this world, so disabling and then destroying one is fine. The
// last entry fills the gap: removing index 0 of three moves entry 2 to index 0 and updates its
// mEntry.
void PhysicsWorld::Remove(Collider& collider) {
  if (collider.mWorld != this) return;
  const size_t index = collider.mEntry;
  if (mEntries[index]->inWorld) mImpl->world.removeCollisionObject(&mEntries[index]->object);
  if (index + 1 != mEntries.size()) {
    mEntries[index] = std::move(mEntries.back());
    mEntries[index]->collider->mEntry = index;
  }
  mEntries.pop_back();
  collider.mWorld = nullptr;
}

void PhysicsWorld::Sync(Entry& e) {
  const Transform* t = e.collider->transform();
  const Vector3 position = t->position();
  const Quaternion rotation = t->rotation();
  const Vector3 signedScale = t->lossyScale();
  // Sizes use the absolute scale; mesh vertices and the centre offset keep the sign, so a negative
  // scale mirrors them.
  const Vector3 scale = glm::abs(signedScale);
  const ColliderShape desc = e.collider->Shape();
  const bool reshape = !e.shapeMade || !(desc == e.built) || scale != e.builtScale;
  if (reshape) {
    // The object must be out of the world before the shape it points to is freed, and the shape
    // goes before the triangles it reads.
    if (e.inWorld) mImpl->world.removeCollisionObject(&e.object);
    e.inWorld = false;
    e.shape.reset();
    e.triangles.reset();
    switch (desc.kind) {
      case ColliderShape::Kind::Box:
        // Bullet takes half extents: size 2 at scale 3 gives 3.
        e.shape = std::make_unique<btBoxShape>(Bt(glm::abs(desc.size) * scale * 0.5f));
        break;
      case ColliderShape::Kind::Sphere:
        e.shape = std::make_unique<btSphereShape>(std::abs(desc.radius) * std::max({scale.x, scale.y, scale.z}));
        break;
      case ColliderShape::Kind::Capsule:
        e.shape = MakeCapsule(desc, scale);
        break;
      case ColliderShape::Kind::Mesh:
        if (desc.mesh) e.triangles = MakeTriangles(*desc.mesh, signedScale);
        if (e.triangles) e.shape = std::make_unique<btBvhTriangleMeshShape>(e.triangles.get(), true);
        break;
    }
    e.built = desc;
    e.builtScale = scale;
    // The pose also depends on the centre, which may be what changed, so it is set again.
    e.hasPose = false;
    e.shapeMade = true;
    if (e.shape) e.object.setCollisionShape(e.shape.get());
  }
  // A mesh collider without triangles stops here and stays out of Bullet's world, yet keeps its
  // entry.
  if (!e.shape) return;
  if (!e.hasPose || position != e.position || rotation != e.rotation || reshape) {
    btTransform pose;
    pose.setRotation(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w));
    // The centre is scaled, then rotated, then moved: centre (1, 0, 0) at scale 2 and position
    // (10, 0, 0), unrotated, lands at (12, 0, 0).
    pose.setOrigin(Bt(position + rotation * (desc.center * signedScale)));
    e.object.setWorldTransform(pose);
    e.position = position;
    e.rotation = rotation;
    e.hasPose = true;
    if (e.inWorld) mImpl->world.updateSingleAabb(&e.object);
  }
  if (!e.inWorld) {
    mImpl->world.addCollisionObject(&e.object);
    e.inWorld = true;
  }
}

void PhysicsWorld::SyncTransforms() {
  bool any = false;
  for (auto& entry : mEntries) {
    Sync(*entry);
    if (!entry->inWorld) continue;
    btVector3 lo, hi;
    entry->object.getCollisionShape()->getAabb(entry->object.getWorldTransform(), lo, hi);
    // The first box replaces the previous sync's limits; later ones widen them.
    mWorldMin = any ? glm::min(mWorldMin, Glm(lo)) : Glm(lo);
    mWorldMax = any ? glm::max(mWorldMax, Glm(hi)) : Glm(hi);
    any = true;
  }
  if (!any) mWorldMin = mWorldMax = Vector3(0);
  mAny = any;
  mSyncedFrame = Runtime::Exists() ? Time::frameCount() : 0;
  mStale = false;
}

void PhysicsWorld::SyncIfStale() {
  if (mStale || mSyncedFrame != Time::frameCount()) SyncTransforms();
}

// Turns a possibly infinite distance into a finite end point for Bullet. The farthest corner of
// the box around all colliders bounds the useful length, plus 1 as margin: a corner 5 away gives
// 6, or maxDistance if smaller. A zero, negative or NaN maxDistance gives 0, which means no cast.
float PhysicsWorld::Reach(const Vector3& origin, float maxDistance) const {
  if (!mAny || !(maxDistance > 0)) return 0;
  float farthest = 0;
  for (int i = 0; i < 8; ++i) {
    const Vector3 corner(i & 1 ? mWorldMax.x : mWorldMin.x, i & 2 ? mWorldMax.y : mWorldMin.y,
                         i & 4 ? mWorldMax.z : mWorldMin.z);
    farthest = std::max(farthest, glm::length(corner - origin));
  }
  return std::min(maxDistance, farthest + 1.0f);
}

bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) {
  hit = RaycastHit{};
  SyncIfStale();
  const float reach = Reach(ray.origin, maxDistance);
  if (reach <= 0 || layerMask == 0) return false;
  const btVector3 from = Bt(ray.origin), to = Bt(ray.origin + ray.direction * reach);
  ClosestHit callback(from, to, layerMask);
  mImpl->world.rayTest(from, to, callback);
  if (!callback.hasHit()) return false;
  hit = HitOf(callback.m_collisionObject, callback.m_hitPointWorld, callback.m_hitNormalWorld,
              callback.m_closestHitFraction * reach);
  return true;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Ray& ray, float maxDistance, int layerMask) {
  std::vector<RaycastHit> hits;
  SyncIfStale();
  const float reach = Reach(ray.origin, maxDistance);
  if (reach <= 0 || layerMask == 0) return hits;
  const btVector3 from = Bt(ray.origin), to = Bt(ray.origin + ray.direction * reach);
  AllHits callback(from, to, layerMask);
  mImpl->world.rayTest(from, to, callback);
  // A mesh may be met more than once: its nearest hit stands for it.
  std::map<const btCollisionObject*, size_t> seen;
  for (int i = 0; i < callback.m_collisionObjects.size(); ++i) {
    const btCollisionObject* object = callback.m_collisionObjects[i];
    const float distance = callback.m_hitFractions[i] * reach;
    RaycastHit hit = HitOf(object, callback.m_hitPointWorld[i], callback.m_hitNormalWorld[i], distance);
    // hits.size() is the index the new hit will get; for an object already seen, emplace changes
    // nothing and returns its earlier index.
    auto [at, added] = seen.emplace(object, hits.size());
    if (added) hits.push_back(std::move(hit));
    else if (distance < hits[at->second].distance) hits[at->second] = std::move(hit);
  }
  std::stable_sort(hits.begin(), hits.end(),
                   [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  return hits;
}

// Gives an empty box for a collider of another world or without a shape. The world check comes
// first because mEntry only means something in the collider's own world.
Bounds PhysicsWorld::BoundsOf(const Collider& collider) {
  if (collider.mWorld != this) return {};
  SyncIfStale();
  const Entry& e = *mEntries[collider.mEntry];
  if (!e.inWorld) return {};
  btVector3 lo, hi;
  e.object.getCollisionShape()->getAabb(e.object.getWorldTransform(), lo, hi);
  return Bounds::FromMinMax(Glm(lo), Glm(hi));
}

}  // namespace Engine
