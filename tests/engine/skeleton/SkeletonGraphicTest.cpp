/*
 * Tests the component that draws a skeleton, from loading its data to the finished mesh parts.
 * SetUp writes a skeleton JSON and an asset pointing to it; FromTemplate then builds a GameObject
 * whose SkeletonGraphic refers to that asset by path. The tests read the result from the mesh, the
 * skeleton and the animation state, and look in the log for bad names or data. One test skips the
 * template and assigns the asset in code, which needs an explicit Initialize call.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Instantiate.h"
#include "engine/assets/Resources.h"
#include "engine/core/GameObject.h"
#include "engine/skeleton/SkeletonGraphic.h"
#include "tests/support/HeroSkeleton.h"
#include "tests/support/TestEngine.h"

namespace {

using Engine::GameObject;
using Engine::SkeletonGraphic;

class SkeletonGraphicTest : public ArboTest::TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    // The template and the asset file name these types only as strings, so their type infos are
    // requested before anything is parsed.
    SkeletonGraphic::StaticType();
    Engine::SkeletonDataAsset::StaticType();
    // A quarter second has an exact binary form, so two steps add up to 0.5 without rounding.
    mRuntime->SetFrameDelta(0.25f);
    WriteAppFile("Resources/Skeletons/hero.json", ArboTest::HeroSkeletonJson());
    WriteAppFile("Resources/Skeletons/hero_SkeletonData.asset",
                 R"({"type": "SkeletonDataAsset", "fields": {"skeletonJSON": {"asset": "Skeletons/hero"}}})");
  }
  // The fields text is pasted into the JSON as it stands, so it must be a complete object. A
  // template that does not parse gives nullptr, which callers check before use.
  GameObject* FromTemplate(const std::string& fields) {
    auto tmpl = Engine::GameObjectTemplate::Parse(
        "Hero", R"({"name": "Hero", "components": [{"type": "SkeletonGraphic", "fields": )" + fields + "}]}",
        "hero.prefab");
    return tmpl ? Engine::Instantiate(tmpl) : nullptr;
  }
  // "slot=path" for every part drawn, in slot order.
  static std::vector<std::string> Drawn(const SkeletonGraphic* g) {
    std::vector<std::string> out;
    for (auto& part : g->mesh()) out.push_back(part.slot + "=" + part.path);
    return out;
  }
};

TEST_F(SkeletonGraphicTest, ATemplateLoadsTheDataSetsTheSkinAndDrawsAtOnce) {
  GameObject* hero = FromTemplate(R"({"skeletonDataAsset": {"asset": "Skeletons/hero_SkeletonData"},
      "initialSkinName": "knight", "startingAnimation": "wave", "startingLoop": true})");
  ASSERT_NE(hero, nullptr);
  auto* g = hero->GetComponent<SkeletonGraphic>();
  ASSERT_TRUE(g && g->IsValid());
  EXPECT_EQ(g->Skeleton()->skin()->name, "knight");
  // No frame has run yet, so the parts come from the setup of the object itself. The flag slot has
  // no attachment and is left out rather than listed as empty.
  EXPECT_EQ(Drawn(g), (std::vector<std::string>{"body=knight/armour", "hat=knight/helmet", "glove=glove"}));

  Step(2);  // 0.5 s into the wave: the flag is up
  EXPECT_EQ(Drawn(g),
            (std::vector<std::string>{"body=knight/armour", "hat=knight/helmet", "glove=glove", "flag=flag"}));
  EXPECT_FLOAT_EQ(g->AnimationState()->GetCurrent(0)->trackTime, 0.5f);
  const auto& flag = g->mesh().back();
  EXPECT_EQ(flag.color, (Engine::Color{1, 1, 1, 0.5f}));
  // Four more steps would add a full second; with a time scale of 0 the track stays at 0.5.
  g->timeScale = 0;
  Step(4);
  EXPECT_FLOAT_EQ(g->AnimationState()->GetCurrent(0)->trackTime, 0.5f);
}

TEST_F(SkeletonGraphicTest, MeshPartsAreTheRegionsPlacedOnTheirBones) {
  auto* g = GameObject::Create("Hero")->AddComponent<SkeletonGraphic>();
  EXPECT_FALSE(g->IsValid());
  EXPECT_EQ(g->Skeleton(), nullptr);
  g->skeletonDataAsset = ArboTest::HeroSkeletonAsset();
  ASSERT_TRUE(g->Initialize());
  auto glove = std::find_if(g->mesh().begin(), g->mesh().end(), [](auto& p) { return p.slot == "glove"; });
  ASSERT_NE(glove, g->mesh().end());
  // The hand sits at (10, 5) with its x axis turned up and doubled; the glove is
  // 4 x 2 around x 1 on it.
  const Engine::Vector2 expected[4] = {{11, 3}, {9, 3}, {9, 11}, {11, 11}};
  // A point (x, y) on the hand lands at (10 - y, 5 + 2x). The glove spans x -1 to 3 and y -1 to 1,
  // so its corner (-1, -1) goes to (11, 3) and (3, 1) to (9, 11). The vertex order is part of the
  // check.
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(glove->vertices[static_cast<size_t>(i)].x, expected[i].x, 1e-4f) << i;
    EXPECT_NEAR(glove->vertices[static_cast<size_t>(i)].y, expected[i].y, 1e-4f) << i;
  }
  // No skin was set, and the default look has no hat, so the slot yields no part.
  auto hat = std::find_if(g->mesh().begin(), g->mesh().end(), [](auto& p) { return p.slot == "hat"; });
  EXPECT_EQ(hat, g->mesh().end());
}

TEST_F(SkeletonGraphicTest, BadNamesAreLoggedAndLeaveTheDefaultLook) {
  GameObject* hero = FromTemplate(R"({"skeletonDataAsset": {"asset": "Skeletons/hero_SkeletonData"},
      "initialSkinName": "pirate", "startingAnimation": "dance"})");
  ASSERT_NE(hero, nullptr);
  auto* g = hero->GetComponent<SkeletonGraphic>();
  ASSERT_TRUE(g->IsValid());
  // The wrong skin name does not make the component invalid: it keeps no skin and draws the
  // default attachments.
  EXPECT_EQ(g->Skeleton()->skin(), nullptr);
  EXPECT_EQ(Drawn(g), (std::vector<std::string>{"body=body", "glove=glove"}));
  EXPECT_TRUE(LogContains("SkeletonGraphic \"Hero(Clone)\": Skin not found: pirate"));
  EXPECT_TRUE(LogContains("SkeletonGraphic \"Hero(Clone)\": Animation not found: dance"));
}

TEST_F(SkeletonGraphicTest, WithoutUsableDataThereIsNoSkeleton) {
  WriteAppFile("Resources/Skeletons/broken.json", R"({"bones": "no"})");
  WriteAppFile("Resources/Skeletons/broken_SkeletonData.asset",
               R"({"type": "SkeletonDataAsset", "fields": {"skeletonJSON": {"asset": "Skeletons/broken"}}})");
  // The JSON has a string where the bones array belongs. The object is still created with its
  // component, only without a skeleton.
  GameObject* hero = FromTemplate(R"({"skeletonDataAsset": {"asset": "Skeletons/broken_SkeletonData"}})");
  ASSERT_NE(hero, nullptr);
  auto* g = hero->GetComponent<SkeletonGraphic>();
  EXPECT_FALSE(g->IsValid());
  EXPECT_TRUE(g->mesh().empty());
  EXPECT_TRUE(LogContains("Cannot read skeleton \"broken\": \"bones\" must be an array"));
  Step(2);                                         // the hooks have nothing to do and do not fail
  EXPECT_EQ(LogCount("Cannot read skeleton"), 1);  // parsed once, not every frame

  auto empty = std::make_shared<Engine::SkeletonDataAsset>();
  empty->SetName("empty");
  g->skeletonDataAsset = empty;
  // The component has already tried one asset; after the swap, Initialize(true) takes up the new
  // one and reports that it has no JSON to read.
  EXPECT_FALSE(g->Initialize(true));
  EXPECT_TRUE(LogContains("SkeletonDataAsset \"empty\": no skeletonJSON"));
}

}  // namespace
