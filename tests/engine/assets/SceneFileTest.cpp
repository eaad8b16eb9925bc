/*
 * Loads scene files from the resources through the scene manager. A load is only asked for at
 * first; the next step replaces the old scene, builds the objects, fills in their references and
 * raises the loaded event. The tests also check how broken files and unusable names are reported.
 */
#include "engine/assets/Resources.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "tests/engine/assets/AssetTestTypes.h"

namespace AssetTest {
namespace {

using Engine::GameObject;
using Engine::SceneManager;
using Strings = std::vector<std::string>;

class SceneFileTest : public AssetFixture {
 protected:
  void SetUp() override {
    AssetFixture::SetUp();
    Engine::Resources::InstallSceneSource();
    // Notes the root count at the moment of the event, so a test can tell whether the objects
    // existed by then.
    SceneManager::sceneLoaded().Add([this](Engine::Scene* scene, Engine::LoadSceneMode) {
      mLoaded.push_back(scene->name());
      mRootsWhenRaised = scene->rootCount();
    });
  }
  Strings mLoaded;
  // Starts at -1 so that an event never raised differs from a scene with no roots.
  int mRootsWhenRaised = -1;
};

TEST_F(SceneFileTest, LoadingASceneFileBuildsItsObjectsInTheNewScene) {
  // The target refers to an id, not a name, and that id belongs to a root further down, so it
  // cannot be resolved while reading in order.
  WriteResource("Scenes/Main.scene", R"({"roots": [
    {"name": "Camera", "components": [{"type": "Mover", "fields": {"speed": 4, "target": {"ref": "p"}}}]},
    {"name": "Player", "id": "p", "position": [0, 1, 0], "components": [{"type": "Probe", "fields": {"value": 8}}],
     "children": [{"name": "Hat"}]}
  ]})");
  GameObject::Create("Old");
  ASSERT_TRUE(SceneManager::CanLoad("Main"));
  SceneManager::LoadScene("Main");
  EXPECT_TRUE(Events().empty());  // nothing happens before the frame's scene-load step
  EXPECT_TRUE(mLoaded.empty());
  Step();

  EXPECT_EQ(mLoaded, (Strings{"Main"}));
  EXPECT_EQ(mRootsWhenRaised, 2);
  Engine::Scene* scene = SceneManager::GetActiveScene();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->name(), "Main");
  ASSERT_EQ(scene->rootCount(), 2);
  GameObject* camera = scene->GetRootGameObjects()[0];
  GameObject* player = scene->GetRootGameObjects()[1];
  EXPECT_EQ(camera->GetName(), "Camera");  // scene objects keep their names
  EXPECT_EQ(player->GetName(), "Player");
  EXPECT_EQ(player->GetScene(), scene);
  ASSERT_NE(player->FindChild("Hat"), nullptr);
  EXPECT_EQ(player->FindChild("Hat")->GetScene(), scene);
  EXPECT_EQ(player->transform()->localPosition, Engine::Vector3(0, 1, 0));
  EXPECT_EQ(GameObject::Find("Old"), nullptr);  // the replaced scene's objects are gone
  auto* mover = camera->GetComponent<Mover>();
  ASSERT_NE(mover, nullptr);
  EXPECT_EQ(mover->target.Get(), player);  // a reference to a later root
  EXPECT_EQ(mover->speedAtAwake, 4);
  EXPECT_TRUE(mover->targetAtAwake);
  EXPECT_EQ(player->GetComponent<Probe>()->value, 8);
  // Camera wakes before Player, yet its target was already set, so references are filled before
  // the first Awake. Hat has no components and leaves no event.
  EXPECT_EQ(Events(), (Strings{"Awake Camera Mover", "Enable Camera Mover", "Awake Player Probe",
                               "Enable Player Probe"}));
  EXPECT_TRUE(LogOf(Engine::LogLevel::Error).empty());
}

TEST_F(SceneFileTest, AMalformedSceneFileFailsWithALog) {
  struct Case {
    std::string name, content, why;
  };
  // The first is cut short; the second is valid JSON without the roots list, and its error shows
  // the expected shape.
  const Case cases[] = {
      {"Broken", "{\"roots\": [", "parse_error"},
      {"Rootless", "{\"objects\": []}", "{\"roots\": [...]}"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLog();
    WriteResource("Scenes/" + c.name + ".scene", c.content);
    SceneManager::LoadScene(c.name);
    Step();
    EXPECT_EQ(ErrorsWith({"Resources/Scenes/" + c.name + ".scene", c.why}), 1);
    // A second line, from the scene manager, besides the one naming the file.
    EXPECT_EQ(ErrorsWith({"Scene '" + c.name + "' failed to load"}), 1);
  }
}

TEST_F(SceneFileTest, UnknownAndUnsafeNamesAreNotScenes) {
  // Sits one level above Scenes, exactly where "../Outside" would lead.
  WriteAppFile("Resources/Outside.scene", R"({"roots": []})");
  EXPECT_FALSE(SceneManager::CanLoad("Missing"));
  EXPECT_FALSE(SceneManager::CanLoad("../Outside"));
  // Only the path that climbs out is refused; "Missing" is simply not found.
  EXPECT_EQ(ErrorsWith({"refused path"}), 1);
  EXPECT_EQ(SceneManager::LoadSceneAsync("Missing"), nullptr);
}

}  // namespace
}  // namespace AssetTest
