/*
 * Swaps the active scene for another behind a loading scene. Load keeps the request in static
 * state, because the component that carries it out exists only once the loading scene is open;
 * that component's Start then runs the whole sequence from those statics. IsLoading guards them
 * from the request until the routine ends or the component is destroyed.
 */
#include "luahost/LoadingSceneScript.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/tween/Tweens.h"
#include "framework/helpers/QVUtils.h"

const Engine::TypeInfo& LoadingSceneScript::StaticType() {
  static const auto& t = Engine::TypeBuilder<LoadingSceneScript>("LoadingSceneScript").Done();
  return t;
}

void LoadingSceneScript::Load(const std::string& sceneName, const std::string& loadingSceneName, float loadingWait) {
  // The test precedes the writes, so a second request cannot change the target under a running
  // routine.
  if (IsLoading) return;
  IsLoading = true;
  LoadingWait = loadingWait;
  TargetSceneName = sceneName;
  LoadingSceneName = loadingSceneName;
  const Engine::Scene* active = Engine::SceneManager::GetActiveScene();
  // The name is taken before the loading scene opens, as Run later unloads this scene. With no
  // active scene it is empty and Run skips the unloading.
  CurrentSceneName = active ? active->name() : std::string();
  if (!Engine::SceneManager::LoadSceneAsync(loadingSceneName, Engine::LoadSceneMode::Additive))
    IsLoading = false;  // no loading scene, no routine to end the load
}

void LoadingSceneScript::DoGarbageCollection() {
  // Assets are freed with their last holder here: nothing is left to unload or collect.
  DoXluaGarbageCollection();
}

void LoadingSceneScript::OnGetFreeRewardVideoClose(const std::string&, int) {}

void LoadingSceneScript::ProgressTo(float p) {
  if (!ProgressBar) return;
  const Engine::Ref<Engine::Slider> bar = ProgressBar;
  Engine::Tweens::To([bar] { return bar ? bar->value() : 0.0f; },
                     [bar](float v) {
                       if (bar) bar->SetValue(v);
                     },
                     p, kProgressSeconds)
      .SetTarget(bar.Get());
}

void LoadingSceneScript::Start() { StartCoroutine(Run()); }

void LoadingSceneScript::OnDestroy() {
  // The handler captures this, so it must not outlast the component. Zero means none was added.
  if (mRewardClose) QVUtils::OnGetFreeRewardVideoClose.Value().Remove(mRewardClose);
  mRewardClose = 0;
  IsLoading = false;  // the routine ends with its component
}

Engine::Routine LoadingSceneScript::Fade(Engine::CanvasGroup* group, float to) {
  // Without a group the fade ends at once, so Run needs no branches around its waits.
  if (!group) co_return;
  const Engine::Ref<Engine::CanvasGroup> g(group);
  Engine::Tween fade = Engine::Tweens::To([g] { return g ? g->alpha : 0.0f; },
                                          [g](float a) {
                                            if (g) g->alpha = a;
                                          },
                                          to, kFadeSeconds)
                           .SetTarget(group);
  co_await Engine::WaitFor(fade.WaitForCompletion());
}

Engine::Routine LoadingSceneScript::Run() {
  // The target is loaded in Single mode, which closes the other scenes; without this the object
  // and its routine would go with them.
  Engine::DontDestroyOnLoad(gameObject());
  mRewardClose = QVUtils::OnGetFreeRewardVideoClose.Value().Add(
      [this](const std::string& key, int rewarded) { OnGetFreeRewardVideoClose(key, rewarded); });
  Engine::CanvasGroup* group = GetComponent<Engine::CanvasGroup>();
  if (group) {
    // The fade starts from the current alpha, so it has to be zero for the screen to fade in.
    group->alpha = 0;
  } else {
    Engine::Log::Warning("LoadingSceneScript: no canvas group on " + Engine::Log::Quote(gameObject()->GetName()) +
                         ", so no fades");
  }
  co_await Fade(group, 1);

  if (CheckShouldShowAds()) PlayAds();
  // The old scene goes only after the fade-in, and its unloading is not awaited.
  if (!CurrentSceneName.Value().empty()) Engine::SceneManager::UnloadSceneAsync(CurrentSceneName);
  DoGarbageCollection();
  // With a group and a LoadingWait of 1, the target starts loading no sooner than about 1.2 s
  // after the fade began.
  co_await Engine::WaitForSeconds{LoadingWait};

  co_await Engine::WaitWhile([] { return static_cast<bool>(IsAdPlaying); });

  // If the load cannot start, the wait is skipped and the routine still fades out and ends.
  if (auto load = Engine::SceneManager::LoadSceneAsync(TargetSceneName, Engine::LoadSceneMode::Single))
    co_await Engine::WaitFor(load);

  co_await Fade(group, 0);

  co_await Engine::WaitFor(Engine::SceneManager::UnloadSceneAsync(LoadingSceneName));
  IsLoading = false;
  Engine::Destroy(gameObject());
}
