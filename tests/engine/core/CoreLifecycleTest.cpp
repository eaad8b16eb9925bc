/*
 * Drives the engine frame by frame and checks when component hooks run, how objects die, how
 * scenes replace one another, and how messages, posted work, time and transforms behave. Probe
 * appends a line to gTrace from its lifecycle hooks, and the fixture points gTrace at its own
 * vector for the length of a test. Tests clear that vector after their setup, call Step to run a
 * frame, then compare the exact order of lines. Handles of type Ref tell whether an object is
 * still alive once raw pointers to it can no longer be used.
 */
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "tests/support/TestEngine.h"

using namespace Engine;

namespace {

// Null outside a running test, which makes Trace a no-op.
std::vector<std::string>* gTrace = nullptr;
void Trace(const std::string& s) {
  if (gTrace) gTrace->push_back(s);
}

// The prefix is read when a hook runs, so renaming a probe changes its later lines but not those
// already recorded.
class Probe : public Component {
  ARBO_TYPE(Probe, Component)
 public:
  std::string tagName = "p";
  std::string lastArg;
  int pings = 0;
  void Awake() override { Trace(tagName + ".Awake"); }
  void OnEnable() override { Trace(tagName + ".OnEnable"); }
  void Start() override { Trace(tagName + ".Start"); }
  void Update() override { Trace(tagName + ".Update"); }
  void LateUpdate() override { Trace(tagName + ".LateUpdate"); }
  void OnDisable() override { Trace(tagName + ".OnDisable"); }
  void OnDestroy() override { Trace(tagName + ".OnDestroy"); }
  void OnApplicationQuit() override { Trace(tagName + ".Quit"); }
  void Ping() { ++pings; }
  void Say(std::string s) { lastArg = s; }
};

// Overrides no per-frame hook: the frame loop must not call it.
class Quiet : public Component {
  ARBO_TYPE(Quiet, Component)
};

}  // namespace

const TypeInfo& Probe::StaticType() {
  // The static local builds the type once, on the first call. Ping and Say can be reached by
  // SendMessage because they are registered here by name.
  static const TypeInfo& t = TypeBuilder<Probe>("Probe")
                                 .Field("tagName", &Probe::tagName)
                                 .Message("Ping", &Probe::Ping)
                                 .Message("Say", &Probe::Say)
                                 .Done();
  return t;
}
const TypeInfo& Quiet::StaticType() {
  static const TypeInfo& t = TypeBuilder<Quiet>("Quiet").Done();
  return t;
}

class CoreTest : public ArboTest::TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    gTrace = &trace;
  }
  void TearDown() override {
    // Cleared before the engine shuts down, so hooks that run during teardown record nothing.
    gTrace = nullptr;
    TestEngine::TearDown();
  }
  // On an active object Awake and OnEnable run inside AddComponent, before the name is set, so
  // they are traced as "p". On an inactive object they run later and carry the given name.
  Probe* AddProbe(GameObject* go, const std::string& name) {
    auto* p = go->AddComponent<Probe>();
    p->tagName = name;
    return p;
  }
  std::vector<std::string> trace;
};

TEST_F(CoreTest, AwakeAndEnableRunInsideAddThenStartBeforeFirstUpdate) {
  GameObject* go = GameObject::Create("a");
  go->AddComponent<Probe>();
  EXPECT_EQ(trace, (std::vector<std::string>{"p.Awake", "p.OnEnable"}));
  trace.clear();
  // Start waits for the first frame, where it comes before Update.
  Step();
  EXPECT_EQ(trace, (std::vector<std::string>{"p.Start", "p.Update", "p.LateUpdate"}));
}

TEST_F(CoreTest, ComponentAddedDuringUpdateStartsNextFrameBeforeItsFirstUpdate) {
  struct Spawner : Component {
    // Limits the spawner to one probe; without it another would be added in each later frame.
    bool done = false;
    void Update() override {
      if (!done) {
        done = true;
        gameObject()->AddComponent<Probe>()->tagName = "late";
      }
    }
  };
  GameObject::Create("a")->AddComponent<Spawner>();
  Step();
  // Added during Update: woke in the add call, no Update that frame, Start first next frame.
  auto it = std::find(trace.begin(), trace.end(), "late.Update");
  EXPECT_EQ(it, trace.end());
  trace.clear();
  Step();
  // Guards the two index reads below. The spawner writes no trace, so both lines come from the new
  // probe.
  ASSERT_GE(trace.size(), 2u);
  EXPECT_EQ(trace[0], "late.Start");
  EXPECT_EQ(trace[1], "late.Update");
}

TEST_F(CoreTest, InactiveObjectWakesOnlyWhenActivated) {
  GameObject* go = GameObject::Create("a");
  go->SetActive(false);
  Probe* p = AddProbe(go, "p");
  EXPECT_TRUE(trace.empty());
  EXPECT_FALSE(p->isActiveAndEnabled());
  go->SetActive(true);
  EXPECT_EQ(trace, (std::vector<std::string>{"p.Awake", "p.OnEnable"}));
  trace.clear();
  // No frame has run since activation, so OnDisable comes without a Start or Update before it.
  go->SetActive(false);
  EXPECT_EQ(trace, (std::vector<std::string>{"p.OnDisable"}));
}

TEST_F(CoreTest, DestroyIsDeferredToEndOfFrameChildrenFirstThenHandlesAnswerMissing) {
  GameObject* parent = GameObject::Create("parent");
  GameObject* child = GameObject::Create("child");
  child->SetParent(parent);
  AddProbe(parent, "parent");
  AddProbe(child, "child");
  // The handles can be asked after the objects are gone, when parent and child are dangling
  // pointers.
  Ref<GameObject> ref(parent);
  Ref<GameObject> childRef(child);
  // Runs Start now, so it does not appear in the trace of the frame that destroys the objects.
  Step();
  trace.clear();
  Destroy(parent);
  EXPECT_TRUE(ref.IsAlive());  // still there until the frame ends
  Step();
  EXPECT_FALSE(ref.IsAlive());
  EXPECT_FALSE(childRef.IsAlive());
  // The frame still ran for them, then children were destroyed first.
  std::vector<std::string> tail(trace.end() - 4, trace.end());
  // Destroying the parent takes the child with it, and the child gets both of its hooks before the
  // parent gets either.
  EXPECT_EQ(tail, (std::vector<std::string>{"child.OnDisable", "child.OnDestroy", "parent.OnDisable", "parent.OnDestroy"}));
  EXPECT_EQ(GameObject::Find("parent"), nullptr);
}

TEST_F(CoreTest, DestroyedComponentStopsGettingHooks) {
  GameObject* go = GameObject::Create("a");
  Probe* p = AddProbe(go, "p");
  Ref<Probe> ref(p);
  Step();
  Destroy(p);
  Step();
  EXPECT_FALSE(ref.IsAlive());
  // The frame that carried out the destruction may have traced hooks, so the check starts from an
  // empty trace in the frame after it.
  trace.clear();
  Step();
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(go->GetComponent<Probe>(), nullptr);
}

TEST_F(CoreTest, FindSearchesActiveObjectsOnlyByNameAndPath) {
  GameObject* a = GameObject::Create("A");
  GameObject* b = GameObject::Create("B");
  b->SetParent(a);
  GameObject* hidden = GameObject::Create("Hidden");
  hidden->SetActive(false);
  AddProbe(b, "b");
  // A bare name finds a nested object too; a path names its parents, with or without a leading
  // slash.
  EXPECT_EQ(GameObject::Find("B"), b);
  EXPECT_EQ(GameObject::Find("A/B"), b);
  EXPECT_EQ(GameObject::Find("/A/B"), b);
  EXPECT_EQ(GameObject::Find("Hidden"), nullptr);
  EXPECT_EQ(GameObject::FindObjectOfType<Probe>(), b->GetComponent<Probe>());
  // B itself stays switched on, but an inactive parent hides it from both searches.
  a->SetActive(false);
  EXPECT_EQ(GameObject::Find("B"), nullptr);
  EXPECT_EQ(GameObject::FindObjectOfType<Probe>(), nullptr);
}

TEST_F(CoreTest, SceneLoadReplacesSceneButKeepsObjectsMarkedToSurvive) {
  SceneManager::AddSceneSource([](const std::string& name) -> SceneBuilder {
    // An empty builder tells the manager that this source does not know the scene.
    if (name != "Next") return {};
    return [](Scene&) {
      // Objects made inside the builder belong to the scene being loaded, which the GetScene check
      // below confirms.
      GameObject::Create("FromScene")->AddComponent<Probe>()->tagName = "scene";
      return true;
    };
  });
  GameObject* kept = GameObject::Create("Kept");
  AddProbe(kept, "kept");
  DontDestroyOnLoad(kept);
  Ref<GameObject> gone(GameObject::Create("Gone"));
  std::string loadedName;
  SceneManager::sceneLoaded().Add([&](Scene* s, LoadSceneMode) { loadedName = s->name(); });

  // The call only queues the load. The swap happens in the next Step, so isDone is false until
  // then.
  auto op = SceneManager::LoadSceneAsync("Next");
  ASSERT_NE(op, nullptr);
  EXPECT_FALSE(op->isDone());
  Step();
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(loadedName, "Next");
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Next");
  EXPECT_FALSE(gone.IsAlive());
  EXPECT_EQ(GameObject::Find("Kept"), kept);
  GameObject* fromScene = GameObject::Find("FromScene");
  ASSERT_NE(fromScene, nullptr);
  EXPECT_EQ(fromScene->GetScene()->name(), "Next");
  EXPECT_TRUE(Runtime::Get().IsKept(kept));
}

TEST_F(CoreTest, UnknownSceneIsAnErrorAndLoadsNothing) {
  // An unknown name is refused at the call itself, with a null operation and a log line that holds
  // the name.
  EXPECT_EQ(SceneManager::LoadSceneAsync("Nope"), nullptr);
  EXPECT_TRUE(LogContains("Nope"));
}

TEST_F(CoreTest, MessagesReachRegisteredHandlersOnlyAndNeedNoReceiver) {
  GameObject* go = GameObject::Create("a");
  Probe* p = AddProbe(go, "p");
  go->AddComponent<Quiet>();
  go->SendMessage("Ping");
  go->SendMessage("Say", std::string("hello, world"));
  go->SendMessage("NoSuchMethod", std::string("x"));  // no receiver: nothing happens
  EXPECT_EQ(p->pings, 1);
  EXPECT_EQ(p->lastArg, "hello, world");
  GameObject* other = GameObject::Create("b");
  Probe* q = AddProbe(other, "q");
  GameObject* off = GameObject::Create("off");
  Probe* r = AddProbe(off, "r");
  off->SetActive(false);
  // p already had one ping and goes to 2, q goes from 0 to 1, and r stays at 0 because its object
  // is inactive.
  Runtime::Get().BroadcastToAll("Ping", {});
  EXPECT_EQ(p->pings, 2);
  EXPECT_EQ(q->pings, 1);
  EXPECT_EQ(r->pings, 0);
}

TEST_F(CoreTest, HookListsSkipTypesThatDoNotOverride) {
  EXPECT_EQ(Quiet::StaticType().hooks, 0u);
  // Probe also overrides Awake, Start and others, yet the mask holds just the per-frame hooks,
  // which the frame loop uses to pick whom to call.
  EXPECT_EQ(Probe::StaticType().hooks, kHookUpdate | kHookLateUpdate);
}

TEST_F(CoreTest, WorkerThreadPostsRunAtStartOfNextFrame) {
  int ranOnMain = 0;
  // Adds 1 on the main thread and 100 elsewhere, so a final 1 proves one run on the right thread.
  std::thread worker([&] { Runtime::Get().Post([&] { ranOnMain += Runtime::Get().IsMainThread() ? 1 : 100; }); });
  // Joining first ensures that the post is queued before the check and the Step below.
  worker.join();
  EXPECT_EQ(ranOnMain, 0);
  Step();
  EXPECT_EQ(ranOnMain, 1);
}

TEST_F(CoreTest, VirtualClockAdvancesSixtyFramesASecond) {
  mRuntime->StepSeconds(5.0f);
  EXPECT_EQ(Time::frameCount(), 300);
  EXPECT_NEAR(Time::time(), 5.0f, 1e-3);
  // The next 60 frames are one real second but half a scaled one: 5 + 0.5 = 5.5 scaled, 5 + 1 = 6
  // unscaled.
  Time::SetTimeScale(0.5f);
  Step(60);
  EXPECT_NEAR(Time::time(), 5.5f, 1e-3);
  EXPECT_NEAR(Time::unscaledTime(), 6.0f, 1e-3);
}

TEST_F(CoreTest, FixedStepsFollowScaledTime) {
  struct Fixed : Component {
    int n = 0;
    void FixedUpdate() override { ++n; }
  };
  auto* f = GameObject::Create("f")->AddComponent<Fixed>();
  mRuntime->StepSeconds(1.0f);
  EXPECT_EQ(f->n, 50);  // 0.02 s fixed step
}

TEST_F(CoreTest, QuitRaisesQuitHookThenDestroysEverything) {
  Ref<GameObject> go(GameObject::Create("a"));
  AddProbe(go.Get(), "p");
  Step();
  trace.clear();
  Application::Quit();
  EXPECT_TRUE(mRuntime->HasQuit());
  // No Step is needed: the quit hook and the destruction both run inside Quit.
  EXPECT_EQ(trace, (std::vector<std::string>{"p.Quit", "p.OnDisable", "p.OnDestroy"}));
  EXPECT_FALSE(go.IsAlive());
}

TEST_F(CoreTest, ReparentingUnderInactiveParentDisables) {
  GameObject* off = GameObject::Create("off");
  off->SetActive(false);
  GameObject* go = GameObject::Create("a");
  AddProbe(go, "p");
  trace.clear();
  // Moving under an inactive parent has the same effect as switching the object off.
  go->SetParent(off);
  EXPECT_EQ(trace, (std::vector<std::string>{"p.OnDisable"}));
  EXPECT_FALSE(go->activeInHierarchy());
  go->SetParent(go);  // refused
  EXPECT_EQ(go->GetParent(), off);
}

TEST_F(CoreTest, TransformComposesParentSpace) {
  GameObject* parent = GameObject::Create("p");
  GameObject* child = GameObject::Create("c");
  child->SetParent(parent);
  parent->transform()->localPosition = {1, 2, 3};
  parent->transform()->localScale = {2, 2, 2};
  child->transform()->localPosition = {1, 0, 0};
  // World position is parent position plus scale times local position: x = 1 + 2 * 1 = 3, y = 2 +
  // 2 * 0 = 2. SetPosition inverts this, so world x 0 becomes (0 - 1) / 2 = -0.5.
  Vector3 w = child->transform()->position();
  EXPECT_FLOAT_EQ(w.x, 3);
  EXPECT_FLOAT_EQ(w.y, 2);
  child->transform()->SetPosition({0, 0, 0});
  EXPECT_FLOAT_EQ(child->transform()->localPosition.x, -0.5f);
}
