/*
 * Runs the loading-screen switch between scenes frame by frame and checks the order and timing of
 * its steps. The fixture registers scene builders for Home, Target and Loading, and the Loading
 * one carries a subclass of the script. The subclass overrides and a sceneLoaded listener append
 * to one shared list, so that list tells the sequence of a switch. A test begins with Home loaded
 * and the list empty; the load tests then call the static Load and step frames until IsLoading
 * drops. The same state is also read through its Lua export, and the scene manager's unload call
 * is checked on its own.
 */
#include <string>
#include <vector>

#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/lua/LuaEnv.h"
#include "engine/lua/LuaExports.h"
#include "engine/ui/CanvasGroup.h"
#include "luahost/LoadingSceneScript.h"
#include "luahost/LuaHostLua.h"
#include "tests/support/TestEngine.h"

namespace {

// Points at the running test's list, because the script and the free functions have no access to
// the fixture. It is null outside a test, and Note then drops the step.
std::vector<std::string>* gSteps = nullptr;

void Note(const std::string& step) {
  if (gSteps) gSteps->push_back(step);
}

bool Loaded(const std::string& scene) { return Engine::SceneManager::GetSceneByName(scene) != nullptr; }

// The base behaviour, with the extension points telling when they run.
class RecordingLoadingScript : public LoadingSceneScript {
 public:
  // Notes the alpha as a whole percentage, or -1 without a canvas group. The cast truncates, so an
  // alpha of 0.995 would read 99 and only a finished fade reads 100. Answering false keeps ads out
  // of the sequence.
  bool CheckShouldShowAds() override {
    const auto* group = GetComponent<Engine::CanvasGroup>();
    Note("ads? fade " + Engine::Format::Int(group ? static_cast<int>(group->alpha * 100) : -1));
    return false;
  }
  // Notes whether Home is still loaded at this moment, which shows that the unload came before the
  // collection, and then runs the base step.
  void DoGarbageCollection() override {
    Note(std::string("collect, home ") + (Loaded("Home") ? "loaded" : "gone"));
    LoadingSceneScript::DoGarbageCollection();
  }
};

class LoadingSceneScriptTest : public ArboTest::TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    gSteps = &steps;
    // A source answers a scene name with a builder, and an empty builder means that it doesn't
    // know the name.
    Engine::SceneManager::AddSceneSource([this](const std::string& name) -> Engine::SceneBuilder {
      if (name == "Home" || name == "Target")
        return [name](Engine::Scene&) {
          Engine::GameObject::Create(name + "Thing");
          return true;
        };
      if (name == "Loading")
        return [this](Engine::Scene&) {
          Engine::GameObject* go = Engine::GameObject::Create("LoadingScreen");
          // Read when the scene is built, not when the source is added, so a test can still clear
          // the flag after SetUp as long as it does so before Load.
          if (withCanvasGroup) go->AddComponent<Engine::CanvasGroup>();
          go->AddComponent<RecordingLoadingScript>();
          return true;
        };
      return {};
    });
    Engine::SceneManager::sceneLoaded().Add([](Engine::Scene* s, Engine::LoadSceneMode) { Note("loaded " + s->name()); });
    Engine::SceneManager::LoadScene("Home");
    Step();
    // Drops what loading Home noted, so the lists in the tests begin with the switch itself.
    steps.clear();
  }
  void TearDown() override {
    // Cleared before the engine goes down, so that callbacks during the teardown add no steps.
    gSteps = nullptr;
    TestEngine::TearDown();
  }
  // Steps until the loading screen is gone (bounded).
  void RunLoad() {
    // At least two frames run even if IsLoading is already false, and at most 600, so a load that
    // hangs ends in a failed check and not in an endless loop.
    for (int i = 0; i < 600 && (LoadingSceneScript::IsLoading || i < 2); ++i) {
      // Comparing before and after the step catches the one frame in which Target appears.
      // targetAt stays -1 if it never does.
      const bool before = Loaded("Target");
      Step();
      if (!before && Loaded("Target")) targetAt = static_cast<float>(Engine::Time::time());
    }
  }

  std::vector<std::string> steps;
  bool withCanvasGroup = true;
  float targetAt = -1;
};

TEST_F(LoadingSceneScriptTest, TheStepsRunInOrderAcrossTheSwitch) {
  LoadingSceneScript::Load("Target", "Loading", 0.5f);
  const float start = static_cast<float>(Engine::Time::time());
  RunLoad();
  const std::vector<std::string> expected = {
      "loaded Loading",         // additive, over Home
      "ads? fade 100",          // after the fade in
      "collect, home gone",     // the old scene unloads without a wait
      "loaded Target",          // the only scene
  };
  EXPECT_EQ(steps, expected);
  // With a fade of 0.2 and a wait of 0.5 the target may not appear before 0.7 seconds, less a
  // millisecond for float rounding. A target that never loaded fails here too, as targetAt is then
  // -1.
  EXPECT_GE(targetAt - start, 0.2f + 0.5f - 1e-3f);  // the fade in, then the wait
  EXPECT_FALSE(LoadingSceneScript::IsLoading);
  EXPECT_TRUE(Engine::GameObject::Find("TargetThing"));
  EXPECT_FALSE(Engine::GameObject::Find("LoadingScreen"));
  EXPECT_FALSE(Loaded("Loading"));
  // The name is that of the scene the load started from, and it isn't moved on to Target when the
  // load ends.
  EXPECT_EQ(LoadingSceneScript::CurrentSceneName.Value(), "Home");
}

TEST_F(LoadingSceneScriptTest, ALoadDuringALoadDoesNothingAndOneAfterItRuns) {
  struct Case {
    const char* when;
    bool runs;
  };
  LoadingSceneScript::Load("Target", "Loading", 0.1f);
  // Puts the second call in the middle of the load: the loading flag must still be set after these
  // frames for the call to be ignored.
  Step(3);
  const Case during{"during the load", false};
  LoadingSceneScript::Load("Home", "Loading", 0.1f);
  EXPECT_EQ(LoadingSceneScript::TargetSceneName.Value(), "Target") << during.when;
  RunLoad();
  EXPECT_TRUE(Loaded("Target"));
  const Case after{"after the load ended", true};
  LoadingSceneScript::Load("Home", "Loading", 0.1f);
  // No frame has run since the call, so this also shows that Load raises the flag itself and not
  // in a later step.
  EXPECT_EQ(LoadingSceneScript::IsLoading.Value(), after.runs) << after.when;
  RunLoad();
  EXPECT_TRUE(Loaded("Home")) << after.when;
  EXPECT_FALSE(LoadingSceneScript::IsLoading);
}

TEST_F(LoadingSceneScriptTest, WithoutACanvasGroupTheFadesAreSkippedWithAWarning) {
  withCanvasGroup = false;
  LoadingSceneScript::Load("Target", "Loading", 0);
  RunLoad();
  EXPECT_TRUE(LogContains("LoadingSceneScript: no canvas group on LoadingScreen, so no fades"));
  EXPECT_TRUE(Loaded("Target"));
  EXPECT_FALSE(LoadingSceneScript::IsLoading);
}

TEST_F(LoadingSceneScriptTest, ScriptsSwitchThroughItAndReadItsState) {
  RegisterLuaHostLua();
  Engine::Lua::LuaEnv env;
  Engine::Lua::LuaExports::InstallAll(env);
  // The state is read in the same chunk as the call, before a frame runs, so Load must have filled
  // in the names and the wait by the time it returns.
  const auto started = env.DoString(R"(
    local L = CS.LoadingSceneScript
    L.Load('Target', 'Loading', 0.25)
    return L.IsLoading, L.TargetSceneName, L.CurrentSceneName, L.LoadingSceneName, L.LoadingWait
  )", "@switch.lua");
  ASSERT_EQ(started.size(), 5u);
  EXPECT_TRUE(started[0].AsBool());
  EXPECT_EQ(started[1].AsString(), "Target");
  EXPECT_EQ(started[2].AsString(), "Home");
  EXPECT_EQ(started[3].AsString(), "Loading");
  EXPECT_FLOAT_EQ(static_cast<float>(started[4].AsNumber()), 0.25f);
  RunLoad();
  EXPECT_TRUE(Loaded("Target"));
  EXPECT_FALSE(env.DoString("return CS.LoadingSceneScript.IsLoading", "@switch.lua")[0].AsBool());
  // Its state is read-only to scripts.
  EXPECT_FALSE(env.TryDoString("CS.LoadingSceneScript.IsLoading = true", "@switch.lua").ok);
  EXPECT_FALSE(LoadingSceneScript::IsLoading);
}

TEST_F(LoadingSceneScriptTest, UnloadingASceneThatIsGoneFinishesAtOnce) {
  // An unknown name still gives an operation, already done, so code that waits on the result
  // neither meets a null nor waits for ever.
  auto op = Engine::SceneManager::UnloadSceneAsync("NeverLoaded");
  ASSERT_NE(op, nullptr);
  EXPECT_TRUE(op->isDone());
  // A loaded scene is gone on return as well, with no step between. The switch relies on this when
  // it collects straight after the unload.
  op = Engine::SceneManager::UnloadSceneAsync("Home");
  EXPECT_TRUE(op->isDone());
  EXPECT_FALSE(Loaded("Home"));
}

}  // namespace
