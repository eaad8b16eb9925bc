/*
 * Runs the life of scene objects and components and drives the frame. A component goes through
 * Awake, OnEnable and Start, and only then joins the per-frame hook lists; disabling it empties
 * its places there, and destruction disables it before it is freed. Step runs the parts of a frame
 * in a fixed order and leaves queued destruction, list compaction and a requested quit to the end.
 * Hooks may create, disable or free objects at nearly any point, so loops that call them hold Refs
 * or tokens, or re-read their list.
 */
#include "engine/core/Runtime.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/core/PerRun.h"
#include "engine/core/TracedError.h"
#include "engine/core/Transform.h"

namespace Engine {
namespace {
// Set by the constructor and cleared by the destructor only if it still names that runtime, so
// ending an older one leaves a newer one current.
Runtime* gCurrent = nullptr;

// Hooks run inside a guard: a throwing component is logged and the frame goes on.
template <class F>
void Guarded(Component& c, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Log::Error(std::string("Exception in ") + c.GetType().name + " on " + c.GetName() + ": " + ErrorText(e), &c);
  }
}
}  // namespace

// The constructing thread becomes the main thread. The first scene is marked loaded by hand
// because WalkedScenes skips scenes that are not, and its objects would miss broadcasts.
Runtime::Runtime() {
  gCurrent = this;
  Limits::Reset();
  mMainThread = std::this_thread::get_id();
  mActiveScene = NewScene("Untitled");
  mActiveScene->mLoaded = true;
}

Runtime::~Runtime() {
  std::vector<GameObject*> roots;
  for (auto& s : mScenes) roots.insert(roots.end(), s->mRoots.begin(), s->mRoots.end());
  if (mKeptScene) roots.insert(roots.end(), mKeptScene->mRoots.begin(), mKeptScene->mRoots.end());
  // Destroying one root runs hooks that may free another, so each is looked up again through its
  // handle before use.
  std::vector<Ref<GameObject>> refs(roots.begin(), roots.end());
  for (auto& r : refs)
    if (GameObject* g = r.Get()) DestroyObjectNow(g);
  mObjects.clear();
  mServices.clear();
  // What the run left in static storage goes back to its start with the runtime still
  // current, since a value's teardown (a Lua state) may still ask for it.
  RunResets::ResetAll();
  if (gCurrent == this) gCurrent = nullptr;
}

Runtime& Runtime::Get() {
  if (!gCurrent) {
    // Calling into the engine without a runtime is a programming error.
    std::fprintf(stderr, "Engine::Runtime used before one was created\n");
    std::abort();
  }
  return *gCurrent;
}

bool Runtime::Exists() { return gCurrent != nullptr; }

bool Runtime::IsMainThread() const { return std::this_thread::get_id() == mMainThread; }

// ---------------------------------------------------------------- objects

GameObject* Runtime::CreateObject(const std::string& name) {
  auto owned = std::unique_ptr<GameObject>(new GameObject());
  GameObject* go = owned.get();
  go->mName = name;
  // mOwnerIndex is the object's place in mObjects and must stay in step with it, since
  // DestroyObjectNow uses it to find the owning pointer without a search.
  go->mOwnerIndex = mObjects.size();
  mObjects.push_back(std::move(owned));
  Scene* scene = mBuildingScene ? mBuildingScene : mActiveScene;
  go->mScene = scene;
  scene->mRoots.push_back(go);
  // Every object gets its transform here, as its first component, and mTransform keeps a direct
  // pointer to it. Destroy and DestroyImmediate both refuse a transform on its own.
  auto t = std::make_unique<Transform>();
  go->mTransform = t.get();
  go->AddComponent(std::move(t));
  return go;
}

// Inside a batch the wake is put off until EndBatch. The batch keeps a token, not a pointer,
// because the component may be freed before then.
void Runtime::AttachComponent(GameObject& go, Component* c) {
  c->mGameObject = &go;
  if (!go.activeInHierarchy()) return;  // wakes when the object first becomes active
  if (mBatchDepth > 0)
    mBatch.push_back(c->Token());
  else
    WakeComponent(*c);
}

void Runtime::WakeComponent(Component& c) {
  if (c.mAwoken) return;
  // Set before Awake runs, so a hook that activates the object again cannot make it run twice.
  c.mAwoken = true;
  Ref<Component> ref(&c);
  Guarded(c, [&] { c.Awake(); });
  // Awake may have freed the component, so nothing of it may be read before this test. It may also
  // have disabled it or deactivated its object, which the next line checks.
  if (!ref) return;
  if (c.mEnabled && c.mGameObject->activeInHierarchy() && !c.mDestroyed) EnableComponent(c);
}

// mRunning means enabled on an active object, and it is set before OnEnable so that a nested call
// returns at once. A component not yet started waits in mToStart for the Start step; one that has
// started rejoins the hook lists immediately.
void Runtime::EnableComponent(Component& c) {
  if (c.mRunning || c.mDestroyed) return;
  c.mRunning = true;
  // A component joins the per-frame lists once started, so the lists need no check.
  if (c.mStarted)
    JoinHookLists(c);
  else
    mToStart.push_back(c.Token());
  Guarded(c, [&] { c.OnEnable(); });
}

// mSlots holds the component's index in each hook list, or a negative number when it is not in
// that list. The test makes a second call harmless, for instance when Start itself disabled and
// enabled the component again.
void Runtime::JoinHookLists(Component& c) {
  unsigned hooks = c.GetType().hooks;
  for (const FrameHookEntry& hook : kFrameHooks) {
    const size_t i = static_cast<size_t>(hook.kind);
    if ((hooks & HookBit(hook.kind)) && c.mSlots[i] < 0) {
      c.mSlots[i] = static_cast<int>(mHookLists[i].size());
      mHookLists[i].push_back(&c);
    }
  }
}

// Takes one hook out of the frame loop while the component stays enabled. Waking appends it, so it
// then runs after those already in the list.
void Runtime::SetHookAsleep(Component& c, FrameHook hook, bool asleep) {
  const size_t i = static_cast<size_t>(hook);
  int& slot = c.mSlots[i];
  if (asleep && slot >= 0) {
    mHookLists[i][static_cast<size_t>(slot)] = nullptr;
    mHookHoles[i]++;
    slot = -1;
  } else if (!asleep && slot < 0 && c.mRunning && c.mStarted && !c.mDestroyed && (c.GetType().hooks & HookBit(hook))) {
    slot = static_cast<int>(mHookLists[i].size());
    mHookLists[i].push_back(&c);
  }
}

void Runtime::DisableComponent(Component& c, bool stopRoutines) {
  if (!c.mRunning) return;
  c.mRunning = false;
  for (size_t i = 0; i < kFrameHookCount; ++i) {
    if (c.mSlots[i] >= 0) {
      // The place is emptied, not erased, because RunList may be walking this list and other
      // components remember their indices. CompactRunning closes the holes later. The list holds
      // raw pointers, so this must happen before the component is freed.
      mHookLists[i][static_cast<size_t>(c.mSlots[i])] = nullptr;
      mHookHoles[i]++;
      c.mSlots[i] = -1;
    }
  }
  Guarded(c, [&] { c.OnDisable(); });
  c.OnStoppedInternal(stopRoutines);
}

// Wakes or enables the object's components first, then goes down into children that are active
// themselves. Both lists are copied to handles, and the active state is tested again each time,
// since a hook may change the lists, free the object or switch it off.
void Runtime::OnObjectActivated(GameObject& go) {
  std::vector<Ref<Component>> comps;
  for (auto& c : go.mComponents) comps.emplace_back(c.get());
  for (auto& r : comps) {
    Component* c = r.Get();
    if (!c || c->IsDestroyRequested() || !go.activeInHierarchy()) continue;
    if (!c->mAwoken) {
      if (mBatchDepth > 0)
        mBatch.push_back(c->Token());
      else
        WakeComponent(*c);
    } else if (c->mEnabled) {
      EnableComponent(*c);
    }
  }
  std::vector<Ref<GameObject>> children(go.mChildren.begin(), go.mChildren.end());
  for (auto& r : children)
    if (GameObject* child = r.Get(); child && child->mActiveSelf && go.activeInHierarchy()) OnObjectActivated(*child);
}

void Runtime::OnObjectDeactivated(GameObject& go) {
  for (auto& c : go.mComponents) DisableComponent(*c, true);
  for (GameObject* child : go.mChildren)
    if (child->mActiveSelf) OnObjectDeactivated(*child);
}

void Runtime::BeginBatch() { ++mBatchDepth; }

// Batches nest, and only the outermost end wakes the components. Those freed, already awake,
// marked for destruction or on an inactive object by then are passed over.
void Runtime::EndBatch() {
  if (mBatchDepth == 0) return;
  if (--mBatchDepth > 0) return;
  // Wake in the order the components were added; waking may add more.
  for (size_t i = 0; i < mBatch.size(); ++i) {
    // Copied, because waking may add to mBatch and move its elements.
    auto token = mBatch[i];
    auto* c = static_cast<Component*>(token->object);
    if (c && !c->mAwoken && !c->IsDestroyRequested() && c->mGameObject->activeInHierarchy()) WakeComponent(*c);
  }
  mBatch.clear();
}

// Only marks and queues; the freeing happens in ProcessDestroyQueue at the end of the frame. A
// second request for the same object does nothing.
void Runtime::Destroy(Object* object) {
  if (!object || object->mDestroyRequested) return;
  if (auto* t = dynamic_cast<Transform*>(object)) {
    (void)t;
    Log::Error("Destroying the transform is not allowed; destroy its object instead");
    return;
  }
  object->mDestroyRequested = true;
  if (auto* go = dynamic_cast<GameObject*>(object)) {
    // Descendants are marked at once, so ForEachActiveObject skips them, but only the top object
    // is queued: DestroyObjectNow frees its children with it.
    std::vector<GameObject*> stack(go->mChildren.begin(), go->mChildren.end());
    while (!stack.empty()) {
      GameObject* g = stack.back();
      stack.pop_back();
      g->mDestroyRequested = true;
      stack.insert(stack.end(), g->mChildren.begin(), g->mChildren.end());
    }
  }
  mDestroyQueue.push_back(object->Token());
}

void Runtime::DestroyImmediate(Object* object) {
  if (!object) return;
  if (auto* go = dynamic_cast<GameObject*>(object)) {
    DestroyObjectNow(go);
  } else if (auto* c = dynamic_cast<Component*>(object)) {
    if (dynamic_cast<Transform*>(c)) return;
    DestroyComponentNow(*c);
    RemoveComponentNow(*c);
  }
}

// Ends a component without freeing it: OnDisable if it was running, then OnDestroy if it ever
// woke. mDestroyed is set before OnDestroy, so a nested call cannot run the hook twice.
void Runtime::DestroyComponentNow(Component& c) {
  if (c.mDestroyed) return;
  DisableComponent(c, true);
  c.mDestroyed = true;
  if (c.mAwoken) Guarded(c, [&] { c.OnDestroy(); });
  c.OnStoppedInternal(true);
}

void Runtime::RemoveComponentNow(Component& c) {
  GameObject* go = c.mGameObject;
  if (!go) return;
  auto& list = go->mComponents;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->get() == &c) {
      // The owner is moved out first, so the list no longer has the entry when the component's
      // destructor runs.
      std::unique_ptr<Component> owned = std::move(*it);
      list.erase(it);
      return;  // owned frees here; every handle now answers missing
    }
  }
}

// Works from the bottom up: children go first, then this object's components, then the object
// itself. The handle is tested after each round of hooks, because one of them may already have
// destroyed this object.
void Runtime::DestroyObjectNow(GameObject* go) {
  Ref<GameObject> ref(go);
  go->mDestroyRequested = true;
  std::vector<Ref<GameObject>> children(go->mChildren.begin(), go->mChildren.end());
  for (auto& r : children)
    if (GameObject* child = r.Get()) DestroyObjectNow(child);
  if (!ref) return;
  std::vector<Ref<Component>> comps;
  for (auto& c : go->mComponents) comps.emplace_back(c.get());
  // All components are disabled before any gets OnDestroy, so a component being destroyed finds
  // its siblings already stopped.
  for (auto& r : comps)
    if (Component* c = r.Get()) DisableComponent(*c, true);
  for (auto& r : comps)
    if (Component* c = r.Get()) DestroyComponentNow(*c);
  if (!ref) return;
  // Detach and free.
  if (go->mParent) {
    auto& siblings = go->mParent->mChildren;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), go), siblings.end());
  } else if (go->mScene) {
    auto& roots = go->mScene->mRoots;
    roots.erase(std::remove(roots.begin(), roots.end(), go), roots.end());
  }
  go->mParent = nullptr;
  for (GameObject* child : go->mChildren) child->mParent = nullptr;  // already freed above
  size_t index = go->mOwnerIndex;
  std::unique_ptr<GameObject> owned = std::move(mObjects[index]);
  // The last object fills the gap, which avoids shifting the rest. With five objects, freeing
  // index 1 moves the one at 4 into place 1 and updates its mOwnerIndex. The order of mObjects is
  // therefore not the order of creation.
  if (index + 1 != mObjects.size()) {
    mObjects[index] = std::move(mObjects.back());
    mObjects[index]->mOwnerIndex = index;
  }
  mObjects.pop_back();
  // Components are freed while the object still exists, and after it has left its parent or scene.
  owned->mComponents.clear();
}

void Runtime::ProcessDestroyQueue() {
  // OnDisable and OnDestroy may ask for more destruction. Those requests land in the emptied
  // queue, and the loop handles them in this same call.
  while (!mDestroyQueue.empty()) {
    auto queue = std::move(mDestroyQueue);
    mDestroyQueue.clear();
    for (auto& token : queue) {
      Object* o = token->object;
      // Already freed, for example a child queued separately whose parent came earlier in the
      // queue.
      if (!o) continue;
      if (auto* go = dynamic_cast<GameObject*>(o)) {
        DestroyObjectNow(go);
      } else if (auto* c = dynamic_cast<Component*>(o)) {
        DestroyComponentNow(*c);
        if (token->object) RemoveComponentNow(*c);
      }
    }
  }
}

// Moves the whole tree, since only roots are listed in a scene. The scene for kept objects is made
// on first use and owned outside mScenes, so loops over mScenes have to add it themselves.
void Runtime::DontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  GameObject* root = object->Root();
  if (!mKeptScene) {
    auto s = std::make_unique<Scene>();
    s->mName = "DontDestroyOnLoad";
    s->mHandle = mNextSceneHandle++;
    s->mLoaded = true;
    mKeptScene = s.get();
    mKeptSceneOwned = std::move(s);
  }
  if (root->mScene == mKeptScene) return;
  if (root->mScene) {
    auto& roots = root->mScene->mRoots;
    roots.erase(std::remove(roots.begin(), roots.end(), root), roots.end());
  }
  mKeptScene->mRoots.push_back(root);
  root->SetSceneRecursive(mKeptScene);
}

bool Runtime::IsKept(const GameObject* object) const { return object && mKeptScene && object->mScene == mKeptScene; }

std::vector<Scene*> Runtime::WalkedScenes() const {
  std::vector<Scene*> scenes;
  for (auto& s : mScenes)
    if (s->mLoaded) scenes.push_back(s.get());
  if (mKeptScene) scenes.push_back(mKeptScene);
  return scenes;
}

// Visits parents before children and siblings in order; pushing them in reverse makes the stack
// give the first one back first. An inactive or marked object hides its whole subtree, and a visit
// that answers false ends the walk for the remaining scenes too.
void Runtime::ForEachActiveObject(const std::function<bool(GameObject&)>& visit) const {
  std::vector<GameObject*> stack;
  for (Scene* s : WalkedScenes()) {
    for (auto it = s->mRoots.rbegin(); it != s->mRoots.rend(); ++it) stack.push_back(*it);
    while (!stack.empty()) {
      GameObject* g = stack.back();
      stack.pop_back();
      if (!g->mActiveSelf || g->mDestroyRequested) continue;
      if (!visit(*g)) return;
      for (auto it = g->mChildren.rbegin(); it != g->mChildren.rend(); ++it) stack.push_back(*it);
    }
  }
}

// ---------------------------------------------------------------- messages

void Runtime::SendMessageToObject(GameObject& object, const std::string& method, const MessageArg& arg) {
  std::vector<Ref<Component>> comps;
  for (auto& c : object.mComponents) comps.emplace_back(c.get());
  for (auto& r : comps) {
    Component* c = r.Get();
    if (!c || c->mDestroyed) continue;
    // A handler registered with the type wins; the dynamic one is asked only when there is none.
    if (const MessageInfo* m = c->GetType().FindMessage(method)) {
      Guarded(*c, [&] { m->invoke(*c, arg); });
    } else if (c->HasDynamicHandler(method)) {
      Guarded(*c, [&] { c->OnDynamicMessage(method, arg); });
    }
  }
}

void Runtime::BroadcastToAll(const std::string& method, const MessageArg& arg) {
  // Targets are collected before anything is sent, so handlers can create, move or free objects
  // without disturbing the walk. Objects switched off or freed by an earlier handler are skipped.
  std::vector<Ref<GameObject>> targets;
  ForEachActiveObject([&](GameObject& g) {
    targets.emplace_back(&g);
    return true;
  });
  for (auto& t : targets)
    if (GameObject* g = t.Get(); g && g->activeInHierarchy()) SendMessageToObject(*g, method, arg);
}

// ---------------------------------------------------------------- life

std::vector<Ref<Component>> Runtime::ActiveComponents() const {
  std::vector<Ref<Component>> all;
  ForEachActiveObject([&](GameObject& g) {
    for (auto& c : g.mComponents) all.emplace_back(c.get());
    return true;
  });
  return all;
}

void Runtime::RaiseFocus(bool focus) {
  for (auto& r : ActiveComponents())
    if (Component* c = r.Get(); c && c->mRunning) Guarded(*c, [&] { c->OnApplicationFocus(focus); });
}

void Runtime::RaisePause(bool pause) {
  for (auto& r : ActiveComponents())
    if (Component* c = r.Get(); c && c->mRunning) Guarded(*c, [&] { c->OnApplicationPause(pause); });
}

// The first request decides the exit code. During a frame the quit waits until Step has finished;
// between frames it happens at once.
void Runtime::RequestQuit(int exitCode) {
  if (mQuitRequested) return;
  mQuitRequested = true;
  mExitCode = exitCode;
  if (!mInFrame) DoQuit();
}

void Runtime::DoQuit() {
  if (mHasQuit) return;
  // Every quit hook runs before any object is destroyed, so the hooks can still reach each other's
  // objects. Unlike focus and pause, disabled components are told too, provided they woke.
  for (auto& r : ActiveComponents())
    if (Component* c = r.Get(); c && c->mAwoken && !c->mDestroyed) Guarded(*c, [&] { c->OnApplicationQuit(); });
  std::vector<Ref<GameObject>> roots;
  for (auto& s : mScenes)
    for (GameObject* g : s->mRoots) roots.emplace_back(g);
  if (mKeptScene)
    for (GameObject* g : mKeptScene->mRoots) roots.emplace_back(g);
  for (auto& r : roots)
    if (GameObject* g = r.Get()) DestroyObjectNow(g);
  mHasQuit = true;
}

// ---------------------------------------------------------------- threads and phases

void Runtime::Post(std::function<void()> work) {
  std::lock_guard<std::mutex> lock(mQueueMutex);
  mQueue.push_back(std::move(work));
}

void Runtime::DrainMainThreadQueue() {
  std::vector<std::function<void()>> work;
  {
    std::lock_guard<std::mutex> lock(mQueueMutex);
    if (mQueue.empty()) return;
    // The queue is emptied under the lock and the work runs without it, so work may call Post
    // without deadlock. What it posts runs at the next drain.
    work.swap(mQueue);
  }
  for (auto& w : work) {
    try {
      w();
    } catch (const std::exception& e) {
      Log::Error("Exception in main-thread work: " + ErrorText(e));
    }
  }
}

// Ids are shared by all phases, but removal looks only in the given phase, so callers must keep
// both.
int Runtime::AddPhaseHandler(FramePhase phase, std::function<void()> handler) {
  int id = mNextPhaseId++;
  mPhases[static_cast<int>(phase)].emplace_back(id, std::move(handler));
  return id;
}

void Runtime::RemovePhaseHandler(FramePhase phase, int id) {
  auto& list = mPhases[static_cast<int>(phase)];
  list.erase(std::remove_if(list.begin(), list.end(), [id](auto& p) { return p.first == id; }), list.end());
}

void Runtime::RunPhase(FramePhase phase) {
  if (mPhases[static_cast<int>(phase)].empty()) return;
  // Handlers may add or remove handlers, so they run from a copy; its storage is
  // kept for the next phase, so a frame allocates nothing (a nested call makes its own).
  std::vector<std::pair<int, std::function<void()>>> handlers;
  handlers.swap(mPhaseSpare);
  handlers.assign(mPhases[static_cast<int>(phase)].begin(), mPhases[static_cast<int>(phase)].end());
  for (auto& [id, h] : handlers) {
    try {
      h();
    } catch (const std::exception& e) {
      Log::Error("Exception in engine step: " + ErrorText(e));
    }
  }
  // Releases the copied handlers but keeps the vector's capacity for the next call.
  handlers.clear();
  mPhaseSpare.swap(handlers);
}

// ---------------------------------------------------------------- frame

template <void (Component::*Hook)()>
void Runtime::RunList(std::vector<Component*>& list) {
  // One guard around the loop: a throwing hook is logged and the loop goes on
  // with the next component. Hooks may grow the list, so its size is re-read.
  size_t i = 0;
  // The index lives outside the try, so after an exception the loop resumes just past the
  // component that threw. Null entries are components that left during the frame.
  while (i < list.size()) {
    try {
      for (; i < list.size(); ++i)
        if (Component* c = list[i]) (c->*Hook)();
    } catch (const std::exception& e) {
      if (Component* c = list[i]) Log::Error(std::string("Exception in ") + c->GetType().name + " on " + c->GetName() + ": " + ErrorText(e), c);
      ++i;
    }
  }
}

template <FrameHook Hook>
void Runtime::RunHooks() {
  RunList<FrameHookOf(Hook).run>(mHookLists[static_cast<size_t>(Hook)]);
}

// Closes the holes while keeping the order, and gives moved components their new index: from A,
// null, B the list becomes A, B and B's slot changes from 2 to 1. It must not run while a hook
// list is being walked.
void Runtime::CompactRunning() {
  for (size_t i = 0; i < kFrameHookCount; ++i) {
    if (mHookHoles[i] == 0) continue;
    auto& list = mHookLists[i];
    size_t out = 0;
    for (size_t k = 0; k < list.size(); ++k) {
      if (Component* c = list[k]) {
        c->mSlots[i] = static_cast<int>(out);
        list[out++] = c;
      }
    }
    list.resize(out);
    mHookHoles[i] = 0;
  }
}

void Runtime::Step() {
  if (mHasQuit) return;
  mInFrame = true;

  mStep = FrameStep::MainThreadQueue;
  DrainMainThreadQueue();

  mStep = FrameStep::Clock;
  // The time scale affects mDelta and mTime only. With a frame of 0.02 and a scale of 0.5, game
  // time advances 0.01 and unscaled time 0.02.
  mUnscaledDelta = mFrameDelta;
  mDelta = mFrameDelta * mTimeScale;
  mTime += mDelta;
  mUnscaledTime += mUnscaledDelta;
  ++mFrameCount;
  RunPhase(FramePhase::BeginFrame);

  mStep = FrameStep::FixedSteps;
  mFixedAccumulator += mDelta;
  // Runs as many fixed steps as the accumulated time covers and carries the rest over: 0.05 with a
  // step of 0.02 gives two steps and leaves 0.01. The small tolerance keeps rounding from delaying
  // a step that is just due. A step length of zero or less turns fixed steps off.
  for (int steps = 0; mFixedAccumulator + 1e-9 >= mFixedDelta && mFixedDelta > 0; ++steps) {
    if (steps == 8) {  // falling behind: drop the rest, as a capped frame time would
      mFixedAccumulator = 0;
      break;
    }
    mFixedAccumulator -= mFixedDelta;
    RunHooks<FrameHook::FixedUpdate>();
    RunPhase(FramePhase::FixedStep);
  }

  mStep = FrameStep::Start;
  // The size is re-read, so a component enabled by another's Start is started in this frame too.
  // One enabled in a later step waits for the next frame.
  for (size_t i = 0; i < mToStart.size(); ++i) {
    auto token = mToStart[i];
    auto* c = static_cast<Component*>(token->object);
    // Switching a component off and on before its start queues it twice, and mStarted drops the
    // second entry. One that is off now is queued again when enabled.
    if (!c || c->mStarted || !c->mRunning) continue;
    c->mStarted = true;
    Ref<Component> ref(c);
    Guarded(*c, [c] { c->Start(); });
    if (ref && c->mRunning) JoinHookLists(*c);
  }
  mToStart.clear();

  mStep = FrameStep::Update;
  RunHooks<FrameHook::Update>();

  mStep = FrameStep::AfterUpdate;
  RunPhase(FramePhase::AfterUpdate);

  mStep = FrameStep::Tweens;
  RunPhase(FramePhase::Tweens);

  mStep = FrameStep::SceneLoads;
  ProcessSceneLoads();

  mStep = FrameStep::LateUpdate;
  RunHooks<FrameHook::LateUpdate>();
  RunPhase(FramePhase::Gui);

  mStep = FrameStep::Render;
  RunPhase(FramePhase::Render);
  RunHooks<FrameHook::PostRender>();
  RunPhase(FramePhase::EndOfFrame);

  mStep = FrameStep::Destruction;
  // Destruction comes before compaction so that the holes it leaves are closed in the same frame,
  // when no hook list is being walked.
  ProcessDestroyQueue();
  CompactRunning();

  mStep = FrameStep::BetweenFrames;
  mInFrame = false;
  if (mQuitRequested) DoQuit();
}

void Runtime::StepFrames(int count) {
  for (int i = 0; i < count && !mHasQuit; ++i) Step();
}

void Runtime::StepSeconds(float seconds) {
  // Rounds up to whole frames, less a small allowance for division error: a quotient of 5.00001
  // gives 5 frames, while 5.01 gives 6.
  int frames = static_cast<int>(std::ceil(seconds / mFrameDelta - 1e-4));
  StepFrames(frames);
}

void Runtime::SetFrameDelta(float seconds) {
  // Zero and negative values are ignored, since StepSeconds divides by this length.
  if (seconds > 0) mFrameDelta = seconds;
}

}  // namespace Engine
