/*
 * Exposes a single downloader to Lua with its enums, its progress and result values, its callbacks
 * and its control calls. The two start calls convert their URL argument with UrlGroup, as the
 * queue's binding does. Most state is bound as read-only fields, so scripts follow a download by
 * reading them or by setting one of the callbacks.
 */
#include "content/downloads/GameDownloader.h"

#include "content/ContentLua.h"
#include "content/downloads/GameDownloader_lua.h"
#include "engine/lua/ClassBinder.h"

void BindGameDownloaderLua(Engine::Lua::LuaEnv& env) {
  Engine::Lua::BindEnum<emErrorCode>(env, "emErrorCode");
  using D = GameDownloader;
  using Engine::Lua::LuaValue;
  using GameDownloaderLua::UrlGroup;
  // The callbacks are fields: a function set from Lua replaces what the queue
  // installed, so the queue's events no longer hear that downloader.
  Engine::Lua::ClassBinder<D>(env, "GameDownloader")
      .Enum<D::emState>("emState")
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
                // The downloader's result goes back to the script, while the queue's lambdas of
                // the same names return nothing. A Lua list of two URLs arrives as a vector in the
                // same order.
                return d.StartCheckDownloadSize(UrlGroup(urls), game);
              })
      .Method("CancelDownload", &D::CancelDownload)
      .Method("AbortDownload", &D::AbortDownload)
      .Method("Reset", &D::Reset);
}
