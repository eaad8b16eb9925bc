/*
 * Turns requests to load or unload a scene by name into work on the live Runtime, which holds the
 * scenes, sources and pending loads. A load request picks its builder at once and is queued;
 * ProcessSceneLoads later makes the scene, runs the builder, wakes the components and reports
 * completion. Unloading skips the queue and destroys the objects within the call.
 */
#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/TracedError.h"

namespace Engine {

// ---------------------------------------------------------------- SceneManager

static SceneBuilder FindBuilder(const std::vector<std::pair<int, SceneSource>>& sources, const std::string& name) {
  // A source that answers an empty builder passes the name on to older ones, so a source added
  // later can override a known scene name.
  for (auto it = sources.rbegin(); it != sources.rend(); ++it)
    if (SceneBuilder b = it->second(name)) return b;
  return {};
}

AsyncOperationPtr SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
  Runtime& rt = Runtime::Get();
  SceneBuilder builder = FindBuilder(rt.mSceneSources, name);
  if (!builder) {
    Log::Error("Scene '" + name + "' couldn't be loaded: it is not a known scene");
    return nullptr;
  }
  auto op = std::make_shared<AsyncOperation>();
  // Asked after the scene-load step of a frame: it finishes in the next frame.
  int finishFrame = rt.mInFrame && rt.mStep >= FrameStep::SceneLoads ? rt.mFrameCount + 1 : (rt.mInFrame ? rt.mFrameCount : rt.mFrameCount + 1);
  // With mFrameCount at 10, a request during Update stores 10; one made from SceneLoads onwards,
  // or outside a frame, stores 11.
  rt.mPendingLoads.push_back({name, mode, std::move(builder), op, finishFrame});
  return op;
}

void SceneManager::LoadScene(const std::string& name, LoadSceneMode mode) { LoadSceneAsync(name, mode); }

AsyncOperationPtr SceneManager::UnloadSceneAsync(const std::string& name) {
  auto op = std::make_shared<AsyncOperation>();
  if (Scene* scene = GetSceneByName(name)) Runtime::Get().UnloadScene(scene);
  op->Complete();
  return op;
}

bool SceneManager::CanLoad(const std::string& name) {
  return static_cast<bool>(FindBuilder(Runtime::Get().mSceneSources, name));
}

Scene* SceneManager::GetActiveScene() { return Runtime::Get().mActiveScene; }

Scene* SceneManager::GetSceneByName(const std::string& name) {
  // A scene still being built is skipped. When additive loads share a name, the one loaded
  // earliest is found.
  for (auto& s : Runtime::Get().mScenes)
    if (s->mLoaded && s->mName == name) return s.get();
  return nullptr;
}

std::vector<Scene*> SceneManager::LoadedScenes() {
  std::vector<Scene*> out;
  for (auto& s : Runtime::Get().mScenes)
    if (s->mLoaded) out.push_back(s.get());
  return out;
}

int SceneManager::AddSceneSource(SceneSource source) {
  Runtime& rt = Runtime::Get();
  int id = rt.mNextSourceId++;
  rt.mSceneSources.emplace_back(id, std::move(source));
  return id;
}

void SceneManager::RemoveSceneSource(int id) {
  auto& list = Runtime::Get().mSceneSources;
  list.erase(std::remove_if(list.begin(), list.end(), [id](auto& p) { return p.first == id; }), list.end());
}

Event<Scene*, LoadSceneMode>& SceneManager::sceneLoaded() { return Runtime::Get().mSceneLoaded; }

// ---------------------------------------------------------------- Runtime side

Scene* Runtime::NewScene(const std::string& name) {
  auto s = std::make_unique<Scene>();
  s->mName = name;
  s->mHandle = mNextSceneHandle++;
  Scene* raw = s.get();
  mScenes.push_back(std::move(s));
  return raw;
}

void Runtime::UnloadScene(Scene* scene) {
  // The loop runs over a copy because destroying objects can change mRoots.
  std::vector<Ref<GameObject>> roots(scene->mRoots.begin(), scene->mRoots.end());
  for (auto& r : roots)
    if (GameObject* g = r.Get()) DestroyObjectNow(g);
  scene->mLoaded = false;
  mScenes.erase(std::remove_if(mScenes.begin(), mScenes.end(), [scene](auto& s) { return s.get() == scene; }),
                mScenes.end());
  if (mActiveScene == scene) mActiveScene = mScenes.empty() ? nullptr : mScenes.front().get();
}

void Runtime::ProcessSceneLoads() {
  if (mPendingLoads.empty()) return;
  std::vector<PendingLoad> due, later;
  // At frame 10, a load marked 10 is due and one marked 11 stays. The queue is replaced before any
  // builder runs, so builders and sceneLoaded handlers can request further loads without
  // disturbing this loop.
  for (auto& p : mPendingLoads) (p.requestFrame <= mFrameCount ? due : later).push_back(std::move(p));
  mPendingLoads = std::move(later);
  for (auto& load : due) {
    if (load.mode == LoadSceneMode::Single) {
      // Pointers are copied first because UnloadScene erases from mScenes. The old scenes go
      // before the builder runs, so a failed build does not bring them back.
      std::vector<Scene*> old;
      for (auto& s : mScenes) old.push_back(s.get());
      for (Scene* s : old) UnloadScene(s);
    }
    Scene* scene = NewScene(load.name);
    Scene* previousBuilding = mBuildingScene;
    mBuildingScene = scene;
    if (load.mode == LoadSceneMode::Single || !mActiveScene) mActiveScene = scene;
    BeginBatch();
    bool ok = false;
    try {
      ok = load.builder(*scene);
    } catch (const std::exception& e) {
      Log::Error("Scene '" + load.name + "' failed to load: " + ErrorText(e));
    }
    mBuildingScene = previousBuilding;
    if (!ok) Log::Error("Scene '" + load.name + "' failed to load");
    // A failed build still gets this far, so its operation completes and sceneLoaded fires. The
    // flag is set before EndBatch so that waking components can already find their scene by name.
    scene->mLoaded = true;
    EndBatch();
    load.op->Complete();
    mSceneLoaded.Invoke(scene, load.mode);
  }
}

}  // namespace Engine
