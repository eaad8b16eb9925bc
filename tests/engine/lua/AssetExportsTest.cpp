// Loaded assets and scene loads as scripts see them: text assets, templates
// made into objects, scene-load operations and their modes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/lua/LuaEnv.h"
#include "engine/lua/LuaExports.h"
#include "tests/support/LuaScratch.h"
#include "tests/support/LuaTestEngine.h"
#include "tests/support/TestEngine.h"

namespace {

using Engine::GameObject;
using Engine::Lua::LuaEnv;
using Engine::Lua::LuaValue;

// Adds nothing of its own: the tests hand C++ objects to scripts as globals of mLua.env, then run
// script text through the inherited Run and ErrorOf.
class AssetExportsTest : public ArboTest::LuaTestEngine {};

TEST_F(AssetExportsTest, TextAssetsGiveTheirTextAndExactBytes) {
  // Seven bytes: three of mark, h, i, NUL and x. The length must be given, as a string built from
  // the bare literal would stop at the NUL.
  const std::string stored("\xEF\xBB\xBFhi\0x", 7);
  mLua.env->SetGlobal("Note", std::make_shared<Engine::TextAsset>("note", std::vector<uint8_t>(stored.begin(), stored.end())));
  EXPECT_EQ(Run("return tostring(Note)").AsString(), "Engine.TextAsset: note");
  // The text drops the byte-order mark; the bytes are as stored, NUL included.
  EXPECT_EQ(Run("return Note.text").AsString(), std::string("hi\0x", 4));
  EXPECT_EQ(Run("return Note.bytes").AsString(), stored);
  // typeof hands back the class table itself, so a script may pass either form where a type is
  // wanted.
  EXPECT_TRUE(Run("return rawequal(typeof(CS.Engine.TextAsset), CS.Engine.TextAsset)").AsBool());
}

TEST_F(AssetExportsTest, InstantiateMakesTemplatesAndClonesObjects) {
  auto hero = Engine::GameObjectTemplate::Parse("Hero", R"({"name": "Hero", "children": [{"name": "Hand"}]})", "test");
  ASSERT_NE(hero, nullptr);
  mLua.env->SetGlobal("Hero", hero);
  GameObject* parent = GameObject::Create("Parent");
  mLua.env->SetGlobal("ParentT", parent->transform());
  // Each Instantiate adds (Clone) to its source's name, so the copy of Hero(Clone) is
  // Hero(Clone)(Clone). The pattern cuts tostring(Hero) at the first character that is no letter,
  // digit or dot, which leaves the class name.
  EXPECT_EQ(Run(R"(
    local Object = CS.Engine.Object
    local root = Object.Instantiate(Hero)
    local child = Object.Instantiate(Hero, ParentT)
    local copy = Object.Instantiate(child, nil)
    return tostring(Hero):match('^[%w.]+') .. ' ' .. root.name .. ' ' .. tostring(root.transform.parent) .. ' ' ..
           child.transform.parent.gameObject.name .. ' ' .. child.transform:GetChild(0).gameObject.name .. ' ' ..
           copy.name .. ' ' .. copy.transform.childCount)")
                .AsString(),
            "Engine.GameObjectTemplate Hero(Clone) nil Parent Hand Hero(Clone)(Clone) 1");
  // Just the second object went under Parent; the copy was made with a nil parent, though its
  // original has one.
  EXPECT_EQ(parent->transform()->childCount(), 1);
  ASSERT_NE(GameObject::Find("Hero(Clone)(Clone)"), nullptr);

  mLua.env->SetGlobal("Note", std::make_shared<Engine::TextAsset>("note", std::vector<uint8_t>{}));
  // Each error is a fragment to find in the message. The string is refused as a bad argument, the
  // exported objects of a wrong class by the name of that class.
  const struct {
    const char* call;
    const char* error;
  } refused[] = {
      {"CS.Engine.Object.Instantiate(nil)", "Engine.Object.Instantiate: nothing to instantiate"},
      {"CS.Engine.Object.Instantiate(Note)", "Engine.Object.Instantiate: a GameObject or a template expected, got TextAsset"},
      {"CS.Engine.Object.Instantiate(ParentT)", "a GameObject or a template expected, got Transform"},
      {"CS.Engine.Object.Instantiate('Hero')", "bad argument #1 to 'Engine.Object.Instantiate'"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.call);
    EXPECT_NE(ErrorOf(r.call).find(r.error), std::string::npos);
  }
  // A destroyed original reads as none.
  Run("Gone = CS.Engine.GameObject('Gone') CS.Engine.Object.Destroy(Gone)");
  // Destroy waits for the end of the frame, so without this step Gone would still be a usable
  // original.
  Step();
  EXPECT_NE(ErrorOf("CS.Engine.Object.Instantiate(Gone)").find("nothing to instantiate"), std::string::npos);
}

TEST_F(AssetExportsTest, SceneLoadOperationsReportProgressAndModesAreNamed) {
  // An empty builder tells that this source has no such scene. The one for Next succeeds and
  // leaves the scene empty.
  Engine::SceneManager::AddSceneSource([](const std::string& name) -> Engine::SceneBuilder {
    if (name != "Next") return {};
    return [](Engine::Scene&) { return true; };
  });
  EXPECT_EQ(Run("return CS.Engine.LoadSceneMode.Single .. ' ' .. CS.Engine.LoadSceneMode.Additive").AsString(), "0 1");
  mLua.env->SetGlobal("Op", Engine::SceneManager::LoadSceneAsync("Next", Engine::LoadSceneMode::Additive));
  // The load has been asked for but no frame has run, so it cannot be done yet; the Step below
  // completes it.
  EXPECT_FALSE(Run("return Op.isDone").AsBool());
  EXPECT_LT(Run("return Op.progress").AsNumber(), 1.0);
  Step();
  EXPECT_TRUE(Run("return Op.isDone and Op.progress == 1").AsBool());
  EXPECT_NE(ErrorOf("Op.isDone = false").find("'Engine.AsyncOperation.isDone' is read-only"), std::string::npos);
}

}  // namespace
