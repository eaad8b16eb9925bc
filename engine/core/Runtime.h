#pragma once
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <typeindex>
#include <vector>

#include "engine/core/AsyncOperation.h"
#include "engine/core/FrameHook.h"
#include "engine/core/MessageArg.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/SystemLanguage.h"

namespace Engine {

class Object;
class GameObject;
class Component;

// The steps of a frame, in the order Runtime::Step runs them (docs/architecture.md,
// "The frame"). Scene loads asked from SceneLoads on finish in the next frame.
enum class FrameStep {
  BetweenFrames,
  MainThreadQueue,  // work posted by worker threads
  Clock,            // the clock advances, then the BeginFrame phase
  FixedSteps,       // per fixed step: FixedUpdate hooks, then the FixedStep phase
  Start,            // Start of components that have not had it
  Update,           // Update hooks
  AfterUpdate,      // the AfterUpdate phase
  Tweens,           // the Tweens phase
  SceneLoads,       // scene loads that are due
  LateUpdate,       // LateUpdate hooks
  Render,           // the Render phase, OnPostRender hooks, the EndOfFrame phase
  Destruction,      // what was destroyed during the frame
};

// Points in the frame where engine modules (routines, physics, tweens, rendering)
// run their own work; each runs inside the frame step named beside it.
enum class FramePhase {
  BeginFrame,     // Clock: after the clock advanced, input injected for this frame
  FixedStep,      // FixedSteps: after fixed hooks (physics, fixed-step routines)
  AfterUpdate,    // AfterUpdate: routines waiting for a frame, seconds or a test
  Tweens,         // Tweens
  Gui,            // LateUpdate, after the LateUpdate hooks: the immediate-mode GUI's pass
  Render,         // Render: rendering where something reads pixels, after-render work
  EndOfFrame,     // Render, after OnPostRender: routines waiting for the end of frame
  Count
};

// Base of the per-runtime services that engine modules keep (the routine scheduler...).
class RuntimeService {
 public:
  virtual ~RuntimeService() = default;
};

// The engine: owns every scene object, runs the frame loop on a virtual clock
// and drains the main-thread queue that worker threads post to.
class Runtime {
 public:
  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The live runtime; there is one at a time.
  static Runtime& Get();
  static bool Exists();

  // ---- frames
  void Step();                 // one frame at the current delta
  void StepFrames(int count);
  void StepSeconds(float seconds);  // frames until that much unscaled time has passed
  void SetFrameDelta(float seconds);  // unscaled delta of a frame (1/60 by default)
  float FrameDelta() const { return mFrameDelta; }
  bool IsInFrame() const { return mInFrame; }

  // ---- threads
  void Post(std::function<void()> work);  // any thread; runs at the start of the next frame
  void DrainMainThreadQueue();
  bool IsMainThread() const;

  // ---- phases and services of engine modules
  int AddPhaseHandler(FramePhase phase, std::function<void()> handler);
  void RemovePhaseHandler(FramePhase phase, int id);
  template <class T>
  T& Service() {
    auto& slot = mServices[std::type_index(typeid(T))];
    if (!slot) slot = std::make_unique<T>(*this);
    return static_cast<T&>(*slot);
  }

  // ---- objects
  void Destroy(Object* object);  // deferred to the end of the frame
  void DestroyImmediate(Object* object);
  void DontDestroyOnLoad(GameObject* object);
  bool IsKept(const GameObject* object) const;
  // Visits active objects of the loaded scenes in hierarchy order; stop by answering false.
  void ForEachActiveObject(const std::function<bool(GameObject&)>& visit) const;
  // The scenes that walk visits, in its order.
  std::vector<Scene*> WalkedScenes() const;
  size_t ObjectCount() const { return mObjects.size(); }

  // A running component may leave the list of one of its per-frame hooks while it
  // has nothing to do, and join it again, at its end, when it has (disabling and
  // enabling it joins them all again).
  void SetHookAsleep(Component& component, FrameHook hook, bool asleep);

  // Components added between Begin and End wake together at End (templates, scenes).
  void BeginBatch();
  void EndBatch();

  // Messages by method name.
  void SendMessageToObject(GameObject& object, const std::string& method, const MessageArg& arg);
  void BroadcastToAll(const std::string& method, const MessageArg& arg);

  // Application life.
  void RaiseFocus(bool focus);
  void RaisePause(bool pause);
  void RequestQuit(int exitCode);
  bool QuitRequested() const { return mQuitRequested; }
  bool HasQuit() const { return mHasQuit; }
  int ExitCode() const { return mExitCode; }

 private:
  friend class GameObject;
  friend class Component;
  friend class Time;
  friend class Application;
  friend class SceneManager;

  struct PendingLoad {
    std::string name;
    LoadSceneMode mode;
    SceneBuilder builder;
    AsyncOperationPtr op;
    int requestFrame;
  };

  GameObject* CreateObject(const std::string& name);
  void AttachComponent(GameObject& go, Component* c);
  void WakeComponent(Component& c);
  void EnableComponent(Component& c);
  void JoinHookLists(Component& c);
  void DisableComponent(Component& c, bool deactivated);
  void OnObjectActivated(GameObject& go);
  void OnObjectDeactivated(GameObject& go);
  void FreeObjectTree(GameObject* go);
  void DestroyComponentNow(Component& c);
  void RemoveComponentNow(Component& c);
  void DestroyObjectNow(GameObject* go);
  void ProcessDestroyQueue();
  void ProcessSceneLoads();
  void DoQuit();
  std::vector<Ref<Component>> ActiveComponents() const;
  template <void (Component::*Hook)()>
  static void RunList(std::vector<Component*>& list);
  template <FrameHook Hook>
  void RunHooks();
  void RunPhase(FramePhase phase);
  void CompactRunning();
  Scene* NewScene(const std::string& name);
  void UnloadScene(Scene* scene);
  void SetRootInScene(GameObject* go, Scene* scene);

  // objects
  std::vector<std::unique_ptr<GameObject>> mObjects;
  // Running components per per-frame hook; a removal leaves a hole that the
  // end-of-frame compaction closes, so hooks may disable components mid-list.
  std::vector<Component*> mHookLists[kFrameHookCount];
  size_t mHookHoles[kFrameHookCount] = {};
  std::vector<std::shared_ptr<LifeToken>> mToStart;  // running, no Start yet
  std::vector<std::shared_ptr<LifeToken>> mDestroyQueue;
  int mBatchDepth = 0;
  std::vector<std::shared_ptr<LifeToken>> mBatch;

  // scenes
  std::vector<std::unique_ptr<Scene>> mScenes;
  Scene* mActiveScene = nullptr;
  Scene* mKeptScene = nullptr;  // "DontDestroyOnLoad"
  std::unique_ptr<Scene> mKeptSceneOwned;
  Scene* mBuildingScene = nullptr;
  int mNextSceneHandle = 1;
  std::vector<PendingLoad> mPendingLoads;
  std::vector<std::pair<int, SceneSource>> mSceneSources;
  int mNextSourceId = 1;
  Event<Scene*, LoadSceneMode> mSceneLoaded;

  // clock
  float mFrameDelta = 1.0f / 60.0f;
  float mTimeScale = 1.0f;
  float mFixedDelta = 0.02f;
  float mDelta = 0, mUnscaledDelta = 0;
  double mTime = 0, mUnscaledTime = 0, mFixedAccumulator = 0;
  int mFrameCount = 0;
  bool mInFrame = false;
  FrameStep mStep = FrameStep::BetweenFrames;  // for scene-load timing

  // application
  int mTargetFrameRate = -1;
  bool mRunInBackground = false;
  bool mDebugBuild = false;
  std::string mVersion = "1.0.0";
  std::string mIdentifier = "com.arbo.app";
  SystemLanguage mSystemLanguage = SystemLanguage::English;
  bool mQuitRequested = false;
  bool mHasQuit = false;
  int mExitCode = 0;

  // threads
  std::mutex mQueueMutex;
  std::vector<std::function<void()>> mQueue;
  std::thread::id mMainThread;

  // modules
  std::vector<std::pair<int, std::function<void()>>> mPhases[static_cast<int>(FramePhase::Count)];
  std::vector<std::pair<int, std::function<void()>>> mPhaseSpare;  // RunPhase's copy, kept between frames
  int mNextPhaseId = 1;
  std::map<std::type_index, std::unique_ptr<RuntimeService>> mServices;
};

// Shorthands.
inline void Destroy(Object* object) { Runtime::Get().Destroy(object); }
inline void DontDestroyOnLoad(GameObject* object) { Runtime::Get().DontDestroyOnLoad(object); }

}  // namespace Engine
