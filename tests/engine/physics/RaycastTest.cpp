// Ray casts against the collision world: nearest, all, layer masks, distances,
// shapes that follow their transforms, and the colliders' life.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/LayerMask.h"
#include "engine/core/Transform.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PrimitiveColliders.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshFilter.h"
#include "tests/support/TestEngine.h"

using namespace Engine;

namespace {

// Bullet's casts against convex shapes come within its collision margin.
constexpr float kNear = 0.05f;

// Tests cast along +z from z = -10, so a surface at depth z is expected at distance z + 10. A unit
// box at the origin has its front face at z = -0.5 and is hit at 9.5.
class RaycastTest : public ArboTest::TestEngine {
 protected:
  // The pose and the layer are set before the collider is added, its size after, so the tests rely
  // on the collision world taking up a size given to a collider that already exists.
  GameObject* Box(const std::string& name, const Vector3& at, int layer = 0, const Vector3& size = {1, 1, 1}) {
    GameObject* go = GameObject::Create(name);
    go->transform()->localPosition = at;
    go->layer = layer;
    go->AddComponent<BoxCollider>()->size = size;
    return go;
  }
  // The offsets shift the ray sideways without changing the distance to a face square to z.
  static Ray AlongZ(float x = 0, float y = 0) { return Ray({x, y, -10}, {0, 0, 1}); }
  // Keeps the order of the hits, so a comparison also checks their sorting. A hit without a
  // collider becomes "?", which fails the comparison instead of dereferencing null.
  static std::vector<std::string> Names(const std::vector<RaycastHit>& hits) {
    std::vector<std::string> out;
    for (const RaycastHit& h : hits) out.push_back(h.collider ? h.collider->gameObject()->GetName() : "?");
    return out;
  }
};

// Three boxes on the z axis at 0, 5 and 10, on layers 0, 8 and 9.
struct CastCase {
  const char* label;
  float maxDistance;
  // Bit n lets layer n through, so 1 << 9 picks C alone and 0 picks nothing.
  int mask;
  const char* nearest;  // "" for none
  // In order of distance, nearest first.
  std::vector<std::string> all;
};

TEST_F(RaycastTest, NearestAndAllFollowTheMaskAndTheDistance) {
  Box("A", {0, 0, 0}, 0);
  Box("B", {0, 0, 5}, 8);
  Box("C", {0, 0, 10}, 9);
  // The front faces lie at distances 9.5, 14.5 and 19.5. A reach of 9 therefore stops short of A,
  // 12 takes in A alone, and 16 takes in A and B but not C.
  const CastCase cases[] = {
      {"everything", Physics::kInfinity, LayerMask::DefaultRaycastLayers, "A", {"A", "B", "C"}},
      {"mask without the default layer", Physics::kInfinity, (1 << 8) | (1 << 9), "B", {"B", "C"}},
      {"one layer", Physics::kInfinity, 1 << 9, "C", {"C"}},
      {"no layer", Physics::kInfinity, 0, "", {}},
      {"short of the first box", 9.0f, LayerMask::AllLayers, "", {}},
      {"reaching the first box only", 12.0f, LayerMask::AllLayers, "A", {"A"}},
      {"reaching two boxes", 16.0f, LayerMask::AllLayers, "A", {"A", "B"}},
      {"a zero distance", 0.0f, LayerMask::AllLayers, "", {}},
  };
  for (const CastCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Made anew for each case, so after a miss its collider is empty and not left over from the
    // case before.
    RaycastHit hit;
    const bool any = Physics::Raycast(AlongZ(), hit, c.maxDistance, c.mask);
    // The label is wrapped in a string so that its text is compared, not the address of a literal.
    EXPECT_EQ(any, std::string(c.nearest) != "");
    EXPECT_EQ(hit.collider ? hit.collider->gameObject()->GetName() : "", c.nearest);
    EXPECT_EQ(Names(Physics::RaycastAll(AlongZ(), c.maxDistance, c.mask)), c.all);
  }
}

// The ray is off the box's centre, so the point can only match if it is taken from the ray and not
// from the object's position. The normal points back at the ray's origin, and without a Rigidbody
// on the object the hit reports null for it.
TEST_F(RaycastTest, AHitCarriesPointNormalDistanceColliderAndTransform) {
  GameObject* a = Box("A", {0, 0, 0});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(AlongZ(0.2f, 0.1f), hit));
  EXPECT_NEAR(hit.distance, 9.5f, kNear);
  EXPECT_NEAR(hit.point.x, 0.2f, 1e-4f);
  EXPECT_NEAR(hit.point.y, 0.1f, 1e-4f);
  EXPECT_NEAR(hit.point.z, -0.5f, kNear);
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
  EXPECT_EQ(hit.collider.Get(), a->GetComponent<BoxCollider>());
  EXPECT_EQ(hit.transform(), a->transform());
  EXPECT_EQ(hit.rigidbody(), nullptr);
}

// The hidden box is the nearer one, at 9.5 against 14.5, so it would win the first cast if the
// default mask let its layer through.
TEST_F(RaycastTest, TheIgnoreRaycastLayerIsLeftOutUnlessAsked) {
  Box("Hidden", {0, 0, 0}, LayerMask::kIgnoreRaycastLayer);
  Box("Behind", {0, 0, 5});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(AlongZ(), hit));
  EXPECT_EQ(hit.collider->gameObject()->GetName(), "Behind");
  ASSERT_TRUE(Physics::Raycast(AlongZ(), hit, Physics::kInfinity, LayerMask::AllLayers));
  EXPECT_EQ(hit.collider->gameObject()->GetName(), "Hidden");
}

TEST_F(RaycastTest, EachShapeIsHitWhereItsSurfaceIs) {
  struct ShapeCase {
    const char* label;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*make)(GameObject&);
    float distance;  // from z = -10 along +z, the shape centred at the origin
  };
  // The expected distance is 10 plus the z of the front surface. Size 4 puts it at -2, giving 8; a
  // unit box centred at z = 3 starts at 2.5, giving 12.5; a sphere of radius 2 starts at -2,
  // giving 8.
  const ShapeCase cases[] = {
      {"box of size 4", [](GameObject& go) { go.AddComponent<BoxCollider>()->size = {4, 4, 4}; }, 8.0f},
      {"box with a centre", [](GameObject& go) { go.AddComponent<BoxCollider>()->center = {0, 0, 3}; }, 12.5f},
      {"sphere of radius 2", [](GameObject& go) { go.AddComponent<SphereCollider>()->radius = 2; }, 8.0f},
      {"capsule along z", [](GameObject& go) {
         auto* c = go.AddComponent<CapsuleCollider>();
         c->direction = 2;
         // The height includes the round caps: 6 along z reaches from -3 to 3, so the tip is hit
         // at 7.
         c->height = 6;
         c->radius = 1;
       }, 7.0f},
      {"capsule along y", [](GameObject& go) {
         // The direction keeps its default, y. The ray then meets the side of the capsule, one
         // radius before the axis, at 9, and the height plays no part.
         auto* c = go.AddComponent<CapsuleCollider>();
         c->height = 6;
         c->radius = 1;
       }, 9.0f},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.label);
    GameObject* go = GameObject::Create(c.label);
    c.make(*go);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(AlongZ(), hit));
    EXPECT_NEAR(hit.distance, c.distance, kNear);
    EXPECT_EQ(hit.collider->gameObject(), go);
    // Removed at once, since all the shapes sit on the same ray. Left in place, the size 4 box at
    // 8 would hide the next one at 12.5.
    mRuntime->DestroyImmediate(go);
  }
}

TEST_F(RaycastTest, CollidersFollowPositionRotationAndScale) {
  GameObject* parent = GameObject::Create("Parent");
  GameObject* child = Box("Child", {0, 0, 0});
  // Parented while both are at the origin, so the move below carries the child to x = 3.
  child->SetParent(parent);
  parent->transform()->localPosition = {3, 0, 0};
  // The first cast of the frame takes the poses itself, so the move above needs no SyncTransforms.
  // The changes further down do.
  EXPECT_FALSE(Physics::Raycast(AlongZ(0, 0)));
  EXPECT_TRUE(Physics::Raycast(AlongZ(3, 0)));

  // The parent's scale stretches the child to a depth of 4, which brings the front face to z = -2
  // and the distance to 8.
  parent->transform()->localScale = {1, 1, 4};
  Physics::SyncTransforms();
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(AlongZ(3, 0), hit));
  EXPECT_NEAR(hit.distance, 8.0f, kNear);

  // Turned a quarter about y, the long side lies along x.
  parent->transform()->SetLocalEulerAngles({0, 90, 0});
  Physics::SyncTransforms();
  ASSERT_TRUE(Physics::Raycast(AlongZ(3, 0), hit));
  EXPECT_NEAR(hit.distance, 9.5f, kNear);
  // The box now spans x from 1 to 5. Before the turn it spanned 2.5 to 3.5, and this ray would
  // have missed.
  EXPECT_TRUE(Physics::Raycast(AlongZ(4.5f, 0)));
}

TEST_F(RaycastTest, PosesAreTakenOnceAFrameAndWhenAsked) {
  GameObject* a = Box("A", {0, 0, 0});
  // This cast fixes the poses for the rest of the frame, unless SyncTransforms is called.
  EXPECT_TRUE(Physics::Raycast(AlongZ()));
  a->transform()->localPosition = {5, 0, 0};
  EXPECT_TRUE(Physics::Raycast(AlongZ())) << "moved after this frame's first cast: not seen yet";
  Physics::SyncTransforms();
  EXPECT_FALSE(Physics::Raycast(AlongZ()));
  a->transform()->localPosition = {0, 0, 0};
  // A new frame makes the next cast read the poses again. Without it the world would still hold
  // the box at x = 5.
  Step();
  EXPECT_TRUE(Physics::Raycast(AlongZ()));
}

// Unlike moves, these changes show in the next cast of the same frame, with no SyncTransforms
// between.
TEST_F(RaycastTest, DisabledInactiveAndDestroyedCollidersAreNotHit) {
  GameObject* a = Box("A", {0, 0, 0});
  auto* collider = a->GetComponent<BoxCollider>();
  collider->SetEnabled(false);
  EXPECT_FALSE(Physics::Raycast(AlongZ()));
  collider->SetEnabled(true);
  EXPECT_TRUE(Physics::Raycast(AlongZ()));
  a->SetActive(false);
  EXPECT_FALSE(Physics::Raycast(AlongZ()));
  a->SetActive(true);
  EXPECT_TRUE(Physics::Raycast(AlongZ()));
  mRuntime->Destroy(a);
  EXPECT_FALSE(Physics::Raycast(AlongZ())) << "on its way out within the frame";
  Step();
  // Checks that the collider has left the world's list, not just that casts pass over it.
  EXPECT_EQ(PhysicsWorld::Get().ColliderCount(), 0u);
}

TEST_F(RaycastTest, AMeshColliderTakesItsFiltersMeshAndIsHitOncePerCast) {
  auto mesh = std::make_shared<Mesh>();
  // A closed tetrahedron-free pair of quads: one at z = 0, one at z = 2.
  mesh->SetVertices({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, -1, 2}, {1, -1, 2}, {1, 1, 2}, {-1, 1, 2}});
  mesh->SetTriangles({0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7});
  GameObject* go = GameObject::Create("Mesh");
  // The filter has its mesh before the collider is added, so the collider has one to adopt.
  go->AddComponent<MeshFilter>()->sharedMesh = mesh;
  auto* collider = go->AddComponent<MeshCollider>();
  EXPECT_EQ(collider->sharedMesh, mesh);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(AlongZ(0.3f, 0.3f), hit));
  EXPECT_NEAR(hit.distance, 10.0f, 1e-3f);
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
  // The ray crosses both quads, at distances 10 and 12, and runs through the diagonal shared by
  // two triangles. The collider still yields a single hit, the nearest.
  const std::vector<RaycastHit> all = Physics::RaycastAll(AlongZ(0.3f, 0.3f));
  ASSERT_EQ(all.size(), 1u);
  EXPECT_NEAR(all[0].distance, 10.0f, 1e-3f);
  EXPECT_FALSE(Physics::Raycast(AlongZ(3, 3)));

  // Changing the mesh changes the shape.
  mesh->SetVertices({{-4, -4, 0}, {4, -4, 0}, {4, 4, 0}, {-4, 4, 0}, {-1, -1, 2}, {1, -1, 2}, {1, 1, 2}, {-1, 1, 2}});
  // The front quad now reaches 4 units out with the same triangles, so the ray at (3, 3) that
  // missed before goes through it.
  Physics::SyncTransforms();
  EXPECT_TRUE(Physics::Raycast(AlongZ(3, 3)));

  // Set on the collider alone; the filter keeps the old mesh, which must no longer count.
  collider->sharedMesh = std::make_shared<Mesh>();
  Physics::SyncTransforms();
  EXPECT_FALSE(Physics::Raycast(AlongZ(0.3f, 0.3f))) << "a mesh without triangles is hit by nothing";
}

// The collider sits on the child and the Rigidbody on the parent, so both lookups have to climb
// the hierarchy.
TEST_F(RaycastTest, AHitNamesTheBodyOnItsObjectOrAbove) {
  GameObject* body = GameObject::Create("Body");
  auto* rigidbody = body->AddComponent<Rigidbody>();
  GameObject* part = Box("Part", {0, 0, 0});
  part->SetParent(body);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(AlongZ(), hit));
  EXPECT_EQ(hit.rigidbody(), rigidbody);
  EXPECT_EQ(part->GetComponent<BoxCollider>()->attachedRigidbody(), rigidbody);
}

TEST_F(RaycastTest, BoundsAreTheWorldBoxOfTheShape) {
  GameObject* a = Box("A", {1, 2, 3}, 0, {2, 4, 6});
  // Read without any cast before it, so the bounds can't depend on one having taken the poses.
  // Extents are half the size: {2, 4, 6} gives {1, 2, 3}.
  const Bounds b = a->GetComponent<BoxCollider>()->bounds();
  EXPECT_NEAR(b.center.x, 1, 1e-4f);
  EXPECT_NEAR(b.center.y, 2, 1e-4f);
  EXPECT_NEAR(b.center.z, 3, 1e-4f);
  EXPECT_NEAR(b.extents.x, 1, kNear);
  EXPECT_NEAR(b.extents.y, 2, kNear);
  EXPECT_NEAR(b.extents.z, 3, kNear);
}

TEST_F(RaycastTest, LayerNamesAndMasks) {
  EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
  EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), 2);
  EXPECT_EQ(LayerMask::NameToLayer("UI"), 5);
  // Unknown and empty names give -1, which must not be used as a shift count.
  EXPECT_EQ(LayerMask::NameToLayer("Nowhere"), -1);
  EXPECT_EQ(LayerMask::NameToLayer(""), -1);
  EXPECT_TRUE(LayerMask::SetLayerName(9, "Cards"));
  // Layers are bits of a 32-bit mask, so 31 is the highest index and 32 is refused.
  EXPECT_FALSE(LayerMask::SetLayerName(32, "Out"));
  EXPECT_EQ(LayerMask::LayerToName(9), "Cards");
  EXPECT_EQ(LayerMask::LayerToName(40), "");
  // A name without a layer adds no bit and doesn't spoil the others: 1 | 512 = 513.
  EXPECT_EQ(LayerMask::GetMask({"Default", "Cards", "Nowhere"}), (1 << 0) | (1 << 9));
}

}  // namespace
