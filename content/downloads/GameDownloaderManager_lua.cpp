/*
 * Exposes the download queue to Lua by binding its instance, calls, count and events to one script
 * class. The three calls that take URLs go through lambdas, which turn the Lua value into a vector
 * with UrlGroup, so a script may pass one string or an array. The calls that need no conversion
 * are bound to the member functions directly, apart from Reset.
 */
#include "content/downloads/GameDownloaderManager.h"

#include <string>

#include "content/ContentLua.h"
#include "content/downloads/GameDownloader_lua.h"
#include "engine/lua/ClassBinder.h"
#include "framework/core/MonoSingleton_lua.h"

void BindGameDownloaderManagerLua(Engine::Lua::LuaEnv& env) {
  using M = GameDownloaderManager;
  using Engine::Lua::LuaValue;
  using GameDownloaderLua::UrlGroup;
  Engine::Lua::ClassBinder<M> b(env, "GameDownloaderManager");
  MonoSingletonLua::BindManagerBase(b)
      .StaticProperty("Instance", &M::Instance)
      .Constant("MAX_WORKER", M::MAX_WORKER)
      .Method("StartDownload",
              [](M& self, const LuaValue& urls, const std::string& game) { self.StartDownload(UrlGroup(urls), game); })
      .Method("StartCheckDownloadSize", [](M& self, const LuaValue& urls, const std::string& game) {
        // UrlGroup runs before the queue is called: a value that is neither string nor table
        // throws std::invalid_argument, and the queue is not touched.
        self.StartCheckDownloadSize(UrlGroup(urls), game);
      })
      .Method("AddTask",
              [](M& self, const LuaValue& urls, const std::string& game, bool isCheckDownloadSize) {
                self.AddTask(UrlGroup(urls), game, isCheckDownloadSize);
              })
      .Method("CancelDownload", &M::CancelDownload)
      .Method("AbortDownload", &M::AbortDownload)
      .Method("Reset", [](M& self, const std::string& game) { self.Reset(game); })
      .Method("GetDownloader", &M::GetDownloader)
      .Property("DownloadingCount", &M::DownloadingCount)
      .InstanceEvent("OnUpdate", &M::OnUpdate)
      .InstanceEvent("OnDone", &M::OnDone)
      .InstanceEvent("OnError", &M::OnError);
}
