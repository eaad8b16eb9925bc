#pragma once
// The running sub-game's content manager: launched for one sub-game at a
// time; each launch unloads the previous sub-game's packages.
#include <string>

#include "content/packages/AssetBundleBaseGameManager.h"

class AssetBundleSubGameManager : public AssetBundleBaseGameManager<AssetBundleSubGameManager> {
  ARBO_TYPE(AssetBundleSubGameManager, Engine::MonoBehaviour)
 public:
  // Launch for gamePackName (lower-cased): unloads the packages of the table,
  // keeping what was loaded from them, then begins Preprocess.
  void Launch(const std::string& gamePackName, bool isSkipAssetBundle);
  // Not ready: Launch(gamePackName, false), true. Ready for another name (exact
  // comparison with the stored lower-case name): Launch as given, true.
  // Ready for the same name: nothing, false.
  bool Relaunch(const std::string& gamePackName, bool isSkipAssetBundle);

  // None while no game was launched; else the package of the own game.
  AssetBundlePtr LoadAssetBundle(const std::string& assetbundlename) override;
  using AssetBundleBaseGameManager<AssetBundleSubGameManager>::LoadAssetBundle;
};

extern template class AssetBundleBaseGameManager<AssetBundleSubGameManager>;
