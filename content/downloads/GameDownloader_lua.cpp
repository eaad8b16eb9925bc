#include "content/downloads/GameDownloader.h"

#include "content/ContentLua.h"
#include "content/downloads/GameDownloader_lua.h"
#include "engine/lua/ClassBinder.h"

void BindGameDownloaderLua(Engine::Lua::LuaEnv& env) {
  Engine::Lua::BindEnum(env, "emErrorCode",
                        {{"None", 0},
                         {"ParameterError", 1},
                         {"TimeOut", 2},
                         {"PreprocessError", 3},
                         {"LoadMainManifestFailed", 101},
                         {"LoadResourcesManiFestFailed", 102},
                         {"LoadResourcesPackagesFailed", 103},
                         {"LoadNewMainManifestFailed", 104},
                         {"LoadNewResourcesManiFestFailed", 105},
                         {"NotFindAssetBundle", 201},
                         {"InvalidURL", 1001},
                         {"ServerNoResponse", 1002},
                         {"DownloadFailed", 1003},
                         {"DownloadMainConfigFileFailed", 1004},
                         {"DownloadAssetBundleFailed", 1005},
                         {"InvalidPackageName", 2001}});
  using D = GameDownloader;
  using Engine::Lua::LuaValue;
  using GameDownloaderLua::UrlGroup;
  // The callbacks are fields: a function set from Lua replaces what the queue
  // installed, so the queue's events no longer hear that downloader.
  Engine::Lua::ClassBinder<D>(env, "GameDownloader")
      .Enum("emState", {{"None", 0},
                        {"VerifyURL", 1},
                        {"DownloadManifeset", 2},
                        {"DownloadAssetBundle", 3},
                        {"CopyCacheFile", 4},
                        {"Dispose", 5},
                        {"Completed", 6},
                        {"Failed", 7},
                        {"Cancel", 8},
                        {"Abort", 9},
                        {"Max", 10}})
      .ReadOnlyField("IsDone", &D::IsDone)
      .ReadOnlyField("IsDownload", &D::IsDownload)
      .Property("IsFailed", &D::IsFailed)
      .ReadOnlyField("ErrorCode", &D::ErrorCode)
      .ReadOnlyField("CurrentState", &D::CurrentState)
      .ReadOnlyField("CurrentStateCompleteValue", &D::CurrentStateCompleteValue)
      .ReadOnlyField("CurrentStateTotalValue", &D::CurrentStateTotalValue)
      .Property("CurrentStateProgress", &D::CurrentStateProgress)
      .Property("CurrentProgress", &D::CurrentProgress)
      .ReadOnlyField("GamePackName", &D::GamePackName)
      .ReadOnlyField("TotalSize", &D::TotalSize)
      .CallbackField("OnUpdate", &D::OnUpdate)
      .CallbackField("OnDone", &D::OnDone)
      .CallbackField("OnError", &D::OnError)
      .Method("StartDownload",
              [](D& d, const LuaValue& urls, const std::string& game) { return d.StartDownload(UrlGroup(urls), game); })
      .Method("StartCheckDownloadSize",
              [](D& d, const LuaValue& urls, const std::string& game) {
                return d.StartCheckDownloadSize(UrlGroup(urls), game);
              })
      .Method("CancelDownload", &D::CancelDownload)
      .Method("AbortDownload", &D::AbortDownload)
      .Method("Reset", &D::Reset);
}
