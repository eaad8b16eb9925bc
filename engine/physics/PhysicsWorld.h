#pragma once
// The runtime's collision world on Bullet: one entry (collision object and shape)
// per collider in it. The dynamics to come live in this class too.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"

namespace Engine {

class PhysicsWorld final : public RuntimeService {
 public:
  explicit PhysicsWorld(Runtime& runtime);
  ~PhysicsWorld() override;

  static PhysicsWorld& Get();

  void Add(Collider& collider);
  void Remove(Collider& collider);
  size_t ColliderCount() const { return mEntries.size(); }

  // Poses and shapes of every collider now.
  void SyncTransforms();
  // Once a frame, and again after a collider came in.
  void SyncIfStale();

  bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask);
  std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance, int layerMask);
  Bounds BoundsOf(const Collider& collider);

  struct Impl;  // Bullet's objects

 private:
  struct Entry;
  void Sync(Entry& entry);
  // How far a ray from origin must reach to leave every collider behind; 0 when there is none.
  float Reach(const Vector3& origin, float maxDistance) const;

  std::unique_ptr<Impl> mImpl;
  std::vector<std::unique_ptr<Entry>> mEntries;
  int mSyncedFrame = -1;
  bool mStale = true;
  bool mAny = false;  // some collider has a shape
  Vector3 mWorldMin{0}, mWorldMax{0};
};

}  // namespace Engine
