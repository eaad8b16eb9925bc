// Nearest-hit ray casts through the engine's collision world against Bullet's own
// ray test of the same boxes.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PrimitiveColliders.h"

namespace {

constexpr int kSide = 10, kCasts = 10000;  // 10 x 10 x 10 boxes

// Uses the decimal digits of the index as grid coordinates, three units apart. Box 234 has x digit
// 4, y digit 3 and z digit 2, so it sits at (12, 9, 6).
Engine::Vector3 BoxAt(int i) {
  return {static_cast<float>(i % kSide) * 3.0f, static_cast<float>((i / kSide) % kSide) * 3.0f,
          static_cast<float>(i / (kSide * kSide)) * 3.0f};
}

// Rays from in front of the field along +z, spread over it; about half miss.
Engine::Ray CastAt(int i) {
  // Steps through a 100 by 100 grid, so the 10,000 casts all start at different points. Cast 1234
  // gives x = 34 * 0.3 - 0.5 = 9.7 and y = 12 * 0.3 - 0.5 = 3.1.
  const float x = static_cast<float>(i % 100) * 0.3f - 0.5f, y = static_cast<float>(i / 100 % 100) * 0.3f - 0.5f;
  return Engine::Ray({x, y, -20}, {0.01f, 0.02f, 1});
}

}  // namespace

static void BM_Raycast10kAmong1000(benchmark::State& state) {
  Engine::Runtime rt;
  for (int i = 0; i < kSide * kSide * kSide; ++i) {
    Engine::GameObject* go = Engine::GameObject::Create("Box");
    go->transform()->localPosition = BoxAt(i);
    go->AddComponent<Engine::BoxCollider>();
  }
  // The boxes were placed through their transforms; bringing the collision world up to date here
  // keeps that work out of the timed casts.
  Engine::Physics::SyncTransforms();
  int hits = 0;
  for (auto _ : state) {
    Engine::RaycastHit hit;
    for (int i = 0; i < kCasts; ++i) hits += Engine::Physics::Raycast(CastAt(i), hit) ? 1 : 0;
  }
  benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_Raycast10kAmong1000)->Unit(benchmark::kMillisecond);

static void BM_BulletRayTest10kAmong1000(benchmark::State& state) {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher(&configuration);
  btDbvtBroadphase broadphase;
  btCollisionWorld world(&dispatcher, &broadphase, &configuration);
  // Bullet takes half extents, so this is a cube with sides of one unit. All 1,000 objects share
  // it, and it must outlive them.
  btBoxShape shape(btVector3(0.5f, 0.5f, 0.5f));
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  for (int i = 0; i < kSide * kSide * kSide; ++i) {
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(&shape);
    btTransform pose;
    pose.setIdentity();
    const Engine::Vector3 at = BoxAt(i);
    pose.setOrigin(btVector3(at.x, at.y, at.z));
    object->setWorldTransform(pose);
    world.addCollisionObject(object.get());
    // The vector owns the objects, while the world keeps only raw pointers to them.
    objects.push_back(std::move(object));
  }
  world.updateAabbs();
  int hits = 0;
  for (auto _ : state) {
    for (int i = 0; i < kCasts; ++i) {
      const Engine::Ray ray = CastAt(i);
      // Bullet wants an end point instead of a direction. Starting at z = -20, 80 units reach
      // about z = 60, well past the last boxes at z = 27.
      const Engine::Vector3 end = ray.origin + ray.direction * 80.0f;
      const btVector3 from(ray.origin.x, ray.origin.y, ray.origin.z), to(end.x, end.y, end.z);
      btCollisionWorld::ClosestRayResultCallback callback(from, to);
      world.rayTest(from, to, callback);
      hits += callback.hasHit() ? 1 : 0;
    }
  }
  // The vector is destroyed before the world, whose destructor still visits the objects it holds,
  // so they are taken out first.
  for (auto& object : objects) world.removeCollisionObject(object.get());
  benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_BulletRayTest10kAmong1000)->Unit(benchmark::kMillisecond);
