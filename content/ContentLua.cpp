/*
 * Walks a constant table of names and binder functions and adds each pair to the Lua exports in
 * table order. No class is bound here, since a binder needs an environment to work on.
 */
#include "content/ContentLua.h"

#include "engine/lua/LuaExports.h"

void RegisterContentLua() {
  using Binder = void (*)(Engine::Lua::LuaEnv&);
  // A new binder needs a row here besides its declaration in the header.
  static constexpr struct {
    const char* name;
    Binder bind;
  } kBinders[] = {
      {"MainApp.SummaryModel", &BindSummaryModelLua},
      {"MainApp.LocalGameStateInfo", &BindLocalGameStateInfoLua},
      {"GameDownloader", &BindGameDownloaderLua},
      {"GameDownloaderManager", &BindGameDownloaderManagerLua},
      {"LoadPattern", &BindLoadPatternLua},
      {"ResourcesManager", &BindResourcesManagerLua},
      {"SceneResourcesManager", &BindSceneResourcesManagerLua},
      {"ResourcesManifest", &BindResourcesManifestLua},
      {"ResourcesPackages", &BindResourcesPackagesLua},
      {"AssetBundleManager", &BindAssetBundleManagerLua},
      {"AssetBundleSubGameManager", &BindAssetBundleSubGameManagerLua},
  };
  for (const auto& b : kBinders) Engine::Lua::LuaExports::Add(b.name, b.bind);
}
