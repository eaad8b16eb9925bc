// QVUtils' hit tests, object search, template copies and layer masks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/LayerMask.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PrimitiveColliders.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Mesh.h"
#include "engine/render/Camera.h"
#include "engine/types/EngineTypes.h"
#include "framework/helpers/QVUtils.h"
#include "tests/support/TestEngine.h"

using Engine::GameObject;
using Engine::RaycastHit;
using Engine::Vector3;

namespace {

// The camera stands at z = -10 and looks along +z, so boxes placed on the z axis lie under the
// middle of the 160 x 90 screen, at pixel (80, 45).
class QVUtilsSceneTest : public ArboTest::TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    Engine::RegisterEngineTypes();
    Engine::Screen::SetResolution(160, 90);
    GameObject* eye = GameObject::Create("Eye");
    // The tag makes this the camera that is used by the calls below that pass none.
    eye->tag = "MainCamera";
    eye->transform()->localPosition = {0, 0, -10};
    mCamera = eye->AddComponent<Engine::Camera>();
  }
  // The collider keeps its default size of one unit, so a box at z = 0 has its near face at z =
  // -0.5. The distances expected below rest on this.
  GameObject* Box(const std::string& name, const Vector3& at) {
    GameObject* go = GameObject::Create(name);
    go->transform()->localPosition = at;
    go->AddComponent<Engine::BoxCollider>();
    return go;
  }
  Engine::Camera* mCamera = nullptr;
  const Vector3 kCentre{80, 45, 0};
};

// Without rayCastAll only the nearest hit is compared with the object, and hit is filled even when
// it belongs to another one: the occluded box answers false with the occluder's 9.2. With
// rayCastAll hit is filled only when the object itself is found. On the centre ray the distances
// are 10 - 0.3 - 0.5 = 9.2 for Front and 5 more, 14.2, for Back.
TEST_F(QVUtilsSceneTest, AScreenPointHitsTheNearestObjectOrAnyAlongTheRay) {
  GameObject* front = Box("Front", {0, 0, 0});
  GameObject* back = Box("Back", {0, 0, 5});
  GameObject* holder = GameObject::Create("Holder");
  holder->transform()->localPosition = {3, 0, 0};
  // The part keeps its local position under the new parent and so ends up at the holder's (3, 0,
  // 0), away from the two boxes on the axis.
  Box("Part", {0, 0, 0})->SetParent(holder);
  // Aims at the middle of the part's near face. The ray runs at a slant, which is why the table
  // asks only for a hit farther than 9 there.
  const Vector3 atPart = mCamera->WorldToScreenPoint({3, 0, -0.5f});
  // Rays start on the near plane, 0.3 in front of the camera.
  const struct {
    const char* label;
    Vector3 point;
    GameObject* go;
    bool rayCastAll;
    bool hit;
    float distance;  // of the hit taken; 0 for none, -1 for some oblique hit
  } cases[] = {
      {"the nearest object", kCentre, front, false, true, 9.2f},
      {"an object behind an occluder", kCentre, back, false, false, 9.2f},
      {"an object behind an occluder, casting all", kCentre, back, true, true, 14.2f},
      {"the occluder, casting all", kCentre, front, true, true, 9.2f},
      {"a collider on a child does not count", atPart, holder, false, false, -1},
      {"nor casting all", atPart, holder, true, false, 0},
      {"a missing object", kCentre, nullptr, false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    RaycastHit hit;
    EXPECT_EQ(QVUtils::IsScreenPointHitGameObject(c.point, c.go, mCamera, hit, c.rayCastAll), c.hit);
    if (c.distance < 0) EXPECT_GT(hit.distance, 9.0f);
    else EXPECT_NEAR(hit.distance, c.distance, 0.05f);
    // The form without a hit result has to give the same answer for every row.
    EXPECT_EQ(QVUtils::IsScreenPointHitGameObject(c.point, c.go, mCamera, c.rayCastAll), c.hit);
  }
  RaycastHit hit;
  // A leftover value, so that the 0 expected after the call can only come from the call resetting
  // it.
  hit.distance = 3;
  EXPECT_FALSE(QVUtils::IsScreenPointHitGameObject(kCentre, front, nullptr, hit));
  EXPECT_EQ(hit.distance, 0) << "cleared before the camera is looked at";
  EXPECT_FALSE(QVUtils::IsScreenPointHitGameObject({2, 2, 0}, front, mCamera)) << "a point beside every box";
}

TEST_F(QVUtilsSceneTest, AWorldPointIsAimedAtFromTheCamerasObject) {
  GameObject* front = Box("Front", {0, 0, 0});
  GameObject* side = Box("Side", {4, 0, 0});
  RaycastHit hit;
  // The world point only gives the direction: it lies 20 units behind the box, and the box is hit
  // on the way. The ray starts at the camera's own position and not on the near plane, hence 10 -
  // 0.5 = 9.5 instead of the 9.2 of a screen point.
  EXPECT_TRUE(QVUtils::IsWorldPointHitGameObject({0, 0, 20}, front, mCamera, hit));
  EXPECT_NEAR(hit.distance, 9.5f, 0.05f);
  EXPECT_TRUE(QVUtils::IsWorldPointHitGameObject({4, 0, 0}, side, mCamera));
  // Where this ray reaches the depth of Front's near face it is already at x = 3.8, well past the
  // box's edge at 0.5, so casting all finds no Front either.
  EXPECT_FALSE(QVUtils::IsWorldPointHitGameObject({4, 0, 0}, front, mCamera, true));
}

TEST_F(QVUtilsSceneTest, TheClosestPointCastUsesTheMaskAndTheMainCamera) {
  // Front moves to layer 8 while Back stays on layer 0. Mask 1 has only bit 0 set and therefore
  // looks through Front.
  Box("Front", {0, 0, 0})->layer = 8;
  Box("Back", {0, 0, 5});
  RaycastHit hit;
  ASSERT_TRUE(QVUtils::ScreenPointRaycastClosestPoint(kCentre, hit, Engine::LayerMask::AllLayers));
  EXPECT_EQ(hit.collider->gameObject()->GetName(), "Front");
  ASSERT_TRUE(QVUtils::ScreenPointRaycastClosestPoint(kCentre, hit, 1));
  EXPECT_EQ(hit.collider->gameObject()->GetName(), "Back");
  // Back's near face is 14.2 away, beyond the limit of 12. The hit still holds Back from the cast
  // before, so the empty collider below shows that a failed cast clears it.
  EXPECT_FALSE(QVUtils::ScreenPointRaycastClosestPoint(kCentre, hit, 1, 12.0f));
  EXPECT_FALSE(hit.collider);
}

// Each known name sets the bit of its layer number: "Default" is 0 and "UI" is 5, which gives 1 +
// 32 = 33. Each unknown name adds no bit and one warning.
TEST_F(QVUtilsSceneTest, CalcLayerSetsTheBitsOfKnownNamesAndSkipsOthers) {
  Engine::LayerMask::SetLayerName(31, "Top");
  const struct {
    const char* label;
    std::vector<std::string> names;
    // Layer 31 lands on the sign bit, so its mask is a negative int. The table shifts an unsigned
    // 1 and converts afterwards.
    int mask;
    int warnings;
  } cases[] = {
      {"no names", {}, 0, 0},
      {"two built-in layers", {"Default", "UI"}, 1 | (1 << 5), 0},
      {"a named high layer", {"Top"}, static_cast<int>(1u << 31), 0},
      {"an unknown name sets nothing", {"Nowhere"}, 0, 1},
      {"known and unknown", {"Water", "Nowhere", "Elsewhere"}, 1 << 4, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ClearLog();
    EXPECT_EQ(QVUtils::CalcLayer(c.names), c.mask);
    EXPECT_EQ(LogCount("CalcLayer: no layer is named"), c.warnings);
  }
}

// The tree is A with the children First and a second A, and First holds the deep A. A plain
// depth-first walk would meet the deep one first; the expected answer is the direct child.
TEST_F(QVUtilsSceneTest, TheSearchBelowAParentPrefersNearerMatches) {
  GameObject* parent = GameObject::Create("A");
  GameObject* first = GameObject::Create("First");
  GameObject* deep = GameObject::Create("A");
  GameObject* second = GameObject::Create("A");
  first->SetParent(parent);
  deep->SetParent(first);
  second->SetParent(parent);
  EXPECT_EQ(QVUtils::FindGameObjectByName(parent, "A"), second);
  EXPECT_EQ(QVUtils::FindGameObjectByNameInAllChildren(parent, "A"), second);
  EXPECT_EQ(QVUtils::FindGameObjectByNameInAllChildren(first, "A"), deep);
  EXPECT_EQ(QVUtils::FindGameObjectByNameInAllChildren(deep, "A"), nullptr) << "never the parent itself";
  EXPECT_EQ(QVUtils::FindGameObjectByNameInAllChildren(nullptr, "A"), nullptr);
}

TEST_F(QVUtilsSceneTest, TemplatesAreCopiedUnderTheirParent) {
  WriteAppFile("Resources/Prefabs/Card.prefab", R"({"name": "Card", "position": [1, 0, 0],
    "children": [{"name": "@title"}, {"name": "plain"}]})");
  GameObject* parent = GameObject::Create("Panel");
  parent->transform()->localPosition = {0, 5, 0};
  // The path is given without "Resources/" and the extension. The template's own position counts
  // as local to the parent: (0, 5, 0) + (1, 0, 0) = (1, 5, 0).
  GameObject* copy = QVUtils::InstantiatePrefab("Prefabs/Card", parent);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetParent(), parent);
  EXPECT_EQ(copy->transform()->position(), Vector3(1, 5, 0));
  // A position passed in is a world position. Taken as local to the panel it would end at (7, 12,
  // 7).
  GameObject* placed = QVUtils::InstantiatePrefab("Prefabs/Card", {7, 7, 7}, Engine::Quaternion(1, 0, 0, 0), parent);
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->transform()->position(), Vector3(7, 7, 7));
  EXPECT_EQ(QVUtils::InstantiatePrefab("Prefabs/Missing"), nullptr);
}

}  // namespace

namespace {

TEST_F(QVUtilsSceneTest, ScreenPositionsAndDistancesComeFromTheCamera) {
  GameObject* a = GameObject::Create("A");
  GameObject* b = GameObject::Create("B");
  b->transform()->localPosition = {0, 0, 40};
  const Vector3 centre = QVUtils::QueryPositionInScreen(a);
  EXPECT_NEAR(centre.x, 80, 1e-3f);
  EXPECT_NEAR(centre.y, 45, 1e-3f);
  // The depth is dropped: the object is 10 units in front of the camera, yet z is 0.
  EXPECT_EQ(centre.z, 0);
  // Moves a off the view axis. Both objects would otherwise fall on the centre pixel, and their
  // distance on the screen would be 0.
  a->transform()->localPosition = {1, 0, 0};
  GameObject* side = GameObject::Create("Side");
  side->transform()->localPosition = {0, 0, -10};
  side->transform()->SetLocalEulerAngles({0, 90, 0});  // looks along +x
  auto* other = side->AddComponent<Engine::Camera>();
  // Object b is exactly level with this camera, at depth 0, where a perspective projection would
  // divide by zero. The orthographic one gives 80 - 450 = -370, so positions off the screen are
  // not clamped.
  other->orthographic = true;
  // Seen from the side camera, b (50 along its left) lies 450 pixels left of the centre.
  EXPECT_NEAR(QVUtils::QueryPositionInScreen(b, other).x, 80 - 50 * 9, 1e-2f) << "another camera's projection";
  EXPECT_GT(QVUtils::QueryDistanceInScreen(a, b), 0.0f);
  EXPECT_EQ(QVUtils::QueryPositionInScreen(nullptr), Vector3(0));
}

TEST_F(QVUtilsSceneTest, AddChildResetsThePoseAndTakesTheLayer) {
  GameObject* parent = GameObject::Create("Parent");
  parent->layer = 5;
  parent->transform()->localPosition = {3, 3, 3};
  GameObject* child = GameObject::Create("Child");
  GameObject* grandchild = GameObject::Create("Grandchild");
  grandchild->SetParent(child);
  child->transform()->localPosition = {1, 2, 3};
  child->transform()->localScale = {2, 2, 2};
  EXPECT_EQ(QVUtils::AddChild(parent, child), child);
  EXPECT_EQ(child->GetParent(), parent);
  EXPECT_EQ(child->transform()->position(), Vector3(3, 3, 3));
  EXPECT_EQ(child->transform()->localScale, Vector3(1));
  EXPECT_EQ(child->layer, 5);
  // Only the added object takes the parent's layer; its own children keep theirs.
  EXPECT_EQ(grandchild->layer, 0);
  child->transform()->localPosition = {9, 9, 9};
  // Without a parent the child moves to the top level, and its position is still reset.
  QVUtils::AddChild(nullptr, child);
  EXPECT_EQ(child->GetParent(), nullptr);
  EXPECT_EQ(child->transform()->localPosition, Vector3(0));
}

TEST_F(QVUtilsSceneTest, WorldBoundsCountActiveObjectsOnly) {
  GameObject* root = GameObject::Create("Root");
  root->transform()->localPosition = {5, 5, 5};
  GameObject* far = GameObject::Create("Far");
  far->SetParent(root);
  far->transform()->localPosition = {100, 0, 0};
  far->SetActive(false);
  Engine::Bounds box = QVUtils::CalcGamaObjectBoundsInWorld(root);
  // Objects with nothing to draw count as points, so Root alone gives a box of size 0 at its
  // position. Once Far is active the box reaches Far's world position, 5 + 100 = 105 along x.
  EXPECT_EQ(box.center, Vector3(5, 5, 5));
  EXPECT_EQ(box.size(), Vector3(0));
  far->SetActive(true);
  box = QVUtils::CalcGamaObjectBoundsInWorld(root);
  EXPECT_EQ(box.max(), Vector3(105, 5, 5));
  root->SetActive(false);
  // An inactive root gives a zero box at the origin, not one at the root's own (5, 5, 5).
  EXPECT_EQ(QVUtils::CalcGamaObjectBoundsInWorld(root).center, Vector3(0));
}

TEST_F(QVUtilsSceneTest, MeshCollidersMergeIntoOneOnTheTarget) {
  auto triangle = std::make_shared<Engine::Mesh>();
  triangle->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  triangle->SetTriangles({0, 1, 2});
  GameObject* target = GameObject::Create("Target");
  target->transform()->localPosition = {10, 0, 0};
  GameObject* part = GameObject::Create("Part");
  part->SetParent(target);
  part->transform()->localPosition = {0, 0, 2};
  part->AddComponent<Engine::MeshCollider>()->sharedMesh = triangle;
  part->AddComponent<Engine::Rigidbody>();
  target->AddComponent<Engine::MeshCollider>()->sharedMesh = triangle;
  Engine::MeshCollider* merged = QVUtils::CombineMeshCollidersToTarget(target);
  ASSERT_NE(merged, nullptr);
  ASSERT_TRUE(merged->sharedMesh);
  EXPECT_EQ(merged->sharedMesh->vertexCount(), 6);
  // The target's own three vertices come first, so index 4 is the part's second one: (1, 0, 0)
  // moved by the part's offset (0, 0, 2). The target's own 10 along x does not appear.
  EXPECT_EQ(merged->sharedMesh->vertices()[4], Vector3(1, 0, 2)) << "in the target's space";
  // The removed components are looked for one frame later, as their destruction need not take
  // effect within the call.
  Step();
  EXPECT_EQ(target->GetComponents<Engine::MeshCollider>(), std::vector<Engine::MeshCollider*>{merged});
  EXPECT_EQ(part->GetComponent<Engine::MeshCollider>(), nullptr);
  EXPECT_EQ(part->GetComponent<Engine::Rigidbody>(), nullptr);
}

}  // namespace
