#pragma once
// Changes the active scene through a loading scene: Load opens the loading scene
// on top of the current one; its component fades in, unloads the old scene,
// collects, waits, loads the target, fades out and removes the loading scene.
// The virtual steps are the extension points; here they keep the base behaviour.
#include <string>

#include "engine/core/PerRun.h"
#include "engine/routine/MonoBehaviour.h"
#include "engine/routine/Routine.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/controls/Slider.h"

class LoadingSceneScript : public Engine::MonoBehaviour {
  ARBO_TYPE(LoadingSceneScript, Engine::MonoBehaviour)
 public:
  static constexpr float kFadeSeconds = 0.2f;
  static constexpr float kProgressSeconds = 0.3f;

  static inline Engine::PerRun<std::string> TargetSceneName, CurrentSceneName, LoadingSceneName;
  static inline Engine::PerRun<float> LoadingWait{0.0f};
  // Set by Load until the loading routine ends: a Load meanwhile does nothing.
  static inline Engine::PerRun<bool> IsLoading{false};
  // While set, the routine waits before it loads the target.
  static inline Engine::PerRun<bool> IsAdPlaying{false};

  Engine::Ref<Engine::Slider> ProgressBar;  // may be empty

  static constexpr auto SerialisedFields() {
    return std::tuple{Engine::FieldDef{"ProgressBar", &LoadingSceneScript::ProgressBar}};
  }

  static void Load(const std::string& sceneName, const std::string& loadingSceneName, float loadingWait);

  virtual void DoGarbageCollection();
  virtual void DoXluaGarbageCollection() {}
  virtual void OnGetFreeRewardVideoClose(const std::string& lockKey, int rewarded);
  virtual void ProgressTo(float p);
  virtual void PlayAds() {}
  virtual bool CheckShouldShowAds() { return false; }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  Engine::Routine Run();
  Engine::Routine Fade(Engine::CanvasGroup* group, float to);

  int mRewardClose = 0;
};
