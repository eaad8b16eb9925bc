/*
 * Exercises the life of self-creating managers: Instance finds or makes one, a made one is moved
 * under a shared "Boot" object, a duplicate is destroyed, and a destroyed manager is not made
 * again. The test managers write what they saw into globals from Init and Dispose, and the fixture
 * clears the records and the dispose count before each test. Destruction and scene loads take
 * effect through Step, so several checks stand on both sides of a frame. A last test covers the
 * plain Singleton, which needs no game object.
 */
#include "framework/core/MonoSingleton.h"

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "framework/core/Singleton.h"
#include "tests/support/TestEngine.h"

namespace {

using Engine::GameObject;

// What the managers saw during their Init.
struct InitRecord {
  std::string type;
  GameObject* parentAtInit;
  void* instanceAtInit;
};
std::vector<InitRecord> gInits;
int gDisposes = 0;

class AudioManager : public MonoSingleton<AudioManager> {
  ARBO_TYPE(AudioManager, MonoSingleton<AudioManager>)
 public:
  void Dispose() override { ++gDisposes; }

 protected:
  // Records the parent and the answer of Instance() at this moment, because the parent changes
  // right afterwards; the first test uses them to fix the order of registering, Init and the move
  // under Boot.
  void Init() override { gInits.push_back({"AudioManager", gameObject()->GetParent(), Instance()}); }
};

class NetManager : public MonoSingleton<NetManager> {
  ARBO_TYPE(NetManager, MonoSingleton<NetManager>)
 protected:
  void Init() override { gInits.push_back({"NetManager", gameObject()->GetParent(), nullptr}); }
};

// Brings up another manager while it initialises.
class ShellManager : public MonoSingleton<ShellManager> {
  ARBO_TYPE(ShellManager, MonoSingleton<ShellManager>)
 public:
  static inline AudioManager* seenAudio = nullptr;

 protected:
  void Init() override { seenAudio = AudioManager::Instance(); }
};

}  // namespace

// A member of a class in the unnamed namespace may be defined here, in the namespace around it.
// The function-local static makes the builder run once, at the first call.
const Engine::TypeInfo& AudioManager::StaticType() {
  static const auto& t = Engine::TypeBuilder<AudioManager>("AudioManager").Done();
  return t;
}
const Engine::TypeInfo& NetManager::StaticType() {
  static const auto& t = Engine::TypeBuilder<NetManager>("NetManager").Done();
  return t;
}
const Engine::TypeInfo& ShellManager::StaticType() {
  static const auto& t = Engine::TypeBuilder<ShellManager>("ShellManager").Done();
  return t;
}

namespace {

class MonoSingletonTest : public ArboTest::TestEngine {
 protected:
  // The globals outlive a test, so exact counts such as gInits.size() == 1 rely on this reset.
  void SetUp() override {
    TestEngine::SetUp();
    gInits.clear();
    gDisposes = 0;
  }

  static int CountNamed(const std::string& name) {
    int n = 0;
    Engine::Runtime::Get().ForEachActiveObject([&](GameObject& go) {
      n += go.GetName() == name;
      return true;
    });
    return n;
  }

  // Registers a scene whose builder runs `build` (objects created inside it belong to the scene).
  void AddScene(const std::string& sceneName, std::function<void()> build) {
    // For a name that is not its own the source returns an empty builder, so several scenes can be
    // registered side by side. Both lambdas hold build by value because it runs at load time,
    // after AddScene has returned.
    Engine::SceneManager::AddSceneSource([sceneName, build](const std::string& name) -> Engine::SceneBuilder {
      if (name != sceneName) return {};
      return [build](Engine::Scene&) {
        build();
        return true;
      };
    });
  }
  void LoadScene(const std::string& name) {
    Engine::SceneManager::LoadScene(name);
    Step();
  }
};

TEST_F(MonoSingletonTest, FirstInstanceCreatesNamedChildOfBootAndInitsOnce) {
  AudioManager* audio = AudioManager::Instance();
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(audio->gameObject()->GetName(), "AudioManager");
  GameObject* boot = audio->gameObject()->GetParent();
  ASSERT_NE(boot, nullptr);
  EXPECT_EQ(boot->GetName(), "Boot");
  EXPECT_EQ(boot->GetParent(), nullptr);
  EXPECT_TRUE(Engine::Runtime::Get().IsKept(boot));

  // Init ran inside the add, before the move under "Boot", and Instance already answered the new one.
  ASSERT_EQ(gInits.size(), 1u);
  EXPECT_EQ(gInits[0].parentAtInit, nullptr);
  EXPECT_EQ(gInits[0].instanceAtInit, audio);

  size_t objects = Engine::Runtime::Get().ObjectCount();
  EXPECT_EQ(AudioManager::Instance(), audio);
  EXPECT_EQ(Engine::Runtime::Get().ObjectCount(), objects);
  EXPECT_EQ(gInits.size(), 1u);
}

TEST_F(MonoSingletonTest, ManagersShareOneBootAlsoWhenOneStartsAnotherInItsInit) {
  // ShellManager's Init runs before its own move under Boot, so AudioManager is created and placed
  // in the middle of it. Both, and NetManager after them, must end up under one Boot, hence 3
  // children.
  ShellManager* shell = ShellManager::Instance();
  ASSERT_NE(shell, nullptr);
  ASSERT_NE(ShellManager::seenAudio, nullptr);
  EXPECT_EQ(ShellManager::seenAudio, AudioManager::Instance());
  NetManager* net = NetManager::Instance();

  GameObject* boot = GameObject::Find("Boot");
  ASSERT_NE(boot, nullptr);
  EXPECT_EQ(CountNamed("Boot"), 1);
  EXPECT_EQ(shell->gameObject()->GetParent(), boot);
  EXPECT_EQ(AudioManager::Instance()->gameObject()->GetParent(), boot);
  EXPECT_EQ(net->gameObject()->GetParent(), boot);
  EXPECT_EQ(boot->ChildCount(), 3);
}

TEST_F(MonoSingletonTest, InstanceFindsAManagerInTheScenesAndLeavesItWhereItIs) {
  GameObject* holder = GameObject::Create("Holder");
  GameObject* placed = GameObject::Create("Placed");
  placed->SetParent(holder);
  NetManager* net = placed->AddComponent<NetManager>();

  EXPECT_EQ(NetManager::Instance(), net);
  EXPECT_EQ(placed->GetParent(), holder);
  EXPECT_EQ(GameObject::Find("Boot"), nullptr);
  // Its wake kept the parent it woke under.
  EXPECT_TRUE(Engine::Runtime::Get().IsKept(holder));
}

TEST_F(MonoSingletonTest, DuplicateWarnsWithChildCountIsDestroyedStillInitsAndSetsQuitting) {
  AudioManager* first = AudioManager::Instance();
  GameObject* holder = GameObject::Create("Holder");
  GameObject::Create("Sibling")->SetParent(holder);
  GameObject* extra = GameObject::Create("Extra");
  extra->SetParent(holder);
  // A Ref turns false once its object is destroyed, which a raw pointer could not tell after the
  // step.
  Engine::Ref<GameObject> extraRef(extra);

  extra->AddComponent<AudioManager>();
  // The number counts the children of the duplicate's own parent: Sibling and Extra under Holder
  // make 2.
  EXPECT_TRUE(LogContains("Destroy unused instances of AudioManager   Boot has/have 2 child(ren)"));
  // Init runs for the duplicate too, so a manager's Init has to bear a second run while the first
  // manager lives.
  EXPECT_EQ(gInits.size(), 2u);
  EXPECT_FALSE(AudioManager::applicationIsQuitting);  // its destroy step comes at the end of the frame

  Step();
  EXPECT_FALSE(extraRef);
  EXPECT_TRUE(AudioManager::applicationIsQuitting);
  EXPECT_TRUE(Engine::Runtime::Get().IsKept(holder));
  // The flag is now set although the first manager lives; a registered instance is still answered,
  // so the flag matters once there is none.
  EXPECT_EQ(AudioManager::Instance(), first);
}

TEST_F(MonoSingletonTest, DuplicateAtTheRootCountsNoChildren) {
  AudioManager::Instance();
  GameObject::Create("Loose")->AddComponent<AudioManager>();
  EXPECT_TRUE(LogContains("Destroy unused instances of AudioManager   Boot has/have 0 child(ren)"));
  Step();
  EXPECT_EQ(CountNamed("Loose"), 0);
}

TEST_F(MonoSingletonTest, DuplicateInALoadedSceneIsDroppedAndTheFirstStays) {
  AudioManager* first = AudioManager::Instance();
  AddScene("Level", [] {
    GameObject* group = GameObject::Create("Group");
    for (const char* name : {"A", "B", "C"}) {
      GameObject* child = GameObject::Create(name);
      child->SetParent(group);
      // B gets its manager before C exists, yet the warning counts 3 children, so the manager
      // wakes after the builder has made the whole group.
      if (std::string(name) == "B") child->AddComponent<AudioManager>();
    }
  });
  LoadScene("Level");
  EXPECT_TRUE(LogContains("Destroy unused instances of AudioManager   Boot has/have 3 child(ren)"));
  EXPECT_EQ(gInits.size(), 2u);

  Step();
  EXPECT_EQ(GameObject::Find("B"), nullptr);
  EXPECT_TRUE(AudioManager::applicationIsQuitting);
  EXPECT_EQ(AudioManager::Instance(), first);
}

TEST_F(MonoSingletonTest, AfterDestroySelfInstanceAnswersNoneAndCreatesNothing) {
  AudioManager* audio = AudioManager::Instance();
  // DestroySelf calls Dispose and drops the registration at once; the object itself is checked to
  // be gone after the next step.
  audio->DestroySelf();
  EXPECT_EQ(gDisposes, 1);
  size_t objects = Engine::Runtime::Get().ObjectCount();
  EXPECT_EQ(AudioManager::Instance(), nullptr);  // same frame
  EXPECT_EQ(Engine::Runtime::Get().ObjectCount(), objects);

  Step();
  EXPECT_EQ(AudioManager::Instance(), nullptr);
  EXPECT_EQ(CountNamed("AudioManager"), 0);
  EXPECT_EQ(gInits.size(), 1u);
}

TEST_F(MonoSingletonTest, AfterItsObjectIsDestroyedInstanceAnswersNoneAndCreatesNothing) {
  AudioManager* audio = AudioManager::Instance();
  // Destroying the object directly does not call Dispose, so clean-up placed there runs on the
  // DestroySelf path and not on this one.
  Engine::Destroy(audio->gameObject());
  Step();
  EXPECT_EQ(AudioManager::Instance(), nullptr);
  EXPECT_EQ(CountNamed("AudioManager"), 0);
  EXPECT_EQ(gDisposes, 0);
}

TEST_F(MonoSingletonTest, ComponentWakingAfterQuittingStillRegisters) {
  AudioManager::Instance()->DestroySelf();
  Step();
  // Quitting stops Instance from creating a manager, not a component added by hand from
  // registering. No other manager is alive, so no duplicate is reported.
  AudioManager* late = GameObject::Create("Late")->AddComponent<AudioManager>();
  EXPECT_EQ(AudioManager::Instance(), late);
  EXPECT_FALSE(LogContains("Destroy unused instances"));
}

TEST_F(MonoSingletonTest, SceneLoadKeepsAParentedManagerButDropsARootOne) {
  AddScene("Start", [] {
    // Waking keeps the manager's parent, here Services, across the load. RootAudio has no parent
    // to keep and goes with its scene.
    GameObject* services = GameObject::Create("Services");
    GameObject* child = GameObject::Create("NetHolder");
    child->SetParent(services);
    child->AddComponent<NetManager>();
    GameObject::Create("RootAudio")->AddComponent<AudioManager>();
  });
  AddScene("Next", [] { GameObject::Create("Floor"); });
  LoadScene("Start");
  NetManager* net = NetManager::Instance();
  AudioManager* audio = AudioManager::Instance();
  ASSERT_NE(net, nullptr);
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(audio->gameObject()->GetName(), "RootAudio");

  LoadScene("Next");
  Step();
  EXPECT_EQ(NetManager::Instance(), net);
  ASSERT_NE(GameObject::Find("Services"), nullptr);
  EXPECT_EQ(net->gameObject()->GetParent(), GameObject::Find("Services"));
  EXPECT_EQ(GameObject::Find("RootAudio"), nullptr);
  EXPECT_EQ(AudioManager::Instance(), nullptr);  // unloading it set the quitting flag
}

// ---- plain single instances

int gCounterInits = 0;
// No fixture resets these two counters, so the exact totals hold while a single test uses Counter.
int gCounterDisposes = 0;

class Counter : public Singleton<Counter> {
 public:
  void Init() override { ++gCounterInits; }
  void Dispose() override { ++gCounterDisposes; }
  int value = 0;
};

TEST(SingletonTest, ReleaseThenInstanceGivesAFreshInitialisedObjectWithoutDispose) {
  auto first = Counter::Instance();
  first->value = 5;
  EXPECT_EQ(Counter::Instance(), first);
  EXPECT_EQ(gCounterInits, 1);

  // The variable first still holds the released object, so the new one cannot take its address and
  // comparing the two pointers means something.
  Counter::Release();
  EXPECT_EQ(Counter::m_instance, nullptr);
  auto second = Counter::Instance();
  EXPECT_NE(second, first);
  EXPECT_EQ(second->value, 0);
  EXPECT_EQ(gCounterInits, 2);
  EXPECT_EQ(gCounterDisposes, 0);
  EXPECT_EQ(first->value, 5);  // a holder keeps what it holds
}

}  // namespace
