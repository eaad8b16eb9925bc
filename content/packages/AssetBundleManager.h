#pragma once
// The container's content manager: game "mainapp", launched on creation; its
// loaded packages stay for the whole run.
#include <functional>
#include <string>
#include <vector>

#include "content/packages/AssetBundleBaseGameManager.h"

class AssetBundleManager : public AssetBundleBaseGameManager<AssetBundleManager> {
  ARBO_TYPE(AssetBundleManager, Engine::MonoBehaviour)
 public:
  // The known sub-games, whose picture caches the one-time wipe deletes.
  // Filled by the local game state; while empty no picture cache is touched.
  static inline std::function<std::vector<std::string>()> GetGameListFunc;

  // Launch "mainapp": keeps the loaded packages, stops every routine of the
  // component, runs the one-time wipe, begins Preprocess.
  void Launch();
  // False (nothing done) while a launch runs; otherwise Launch and true.
  bool Relaunch();
  // Once per app version, when the settings asset's IsClearCache is set:
  // deletes the writable content folder and each known game's picture cache.
  void ClearErrorCache();

 protected:
  // The base wake step, then Launch.
  void Awake() override;
};

extern template class AssetBundleBaseGameManager<AssetBundleManager>;
