/*
 * Gives Lua the download manager as a class with its single instance, its calls and its events.
 * The two calls that start work first pass their URL argument through a converter, so a script may
 * give a string or an array while the manager gets a vector either way.
 */
#include "content/GameDownloaderManager.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "content/ContentLua.h"
#include "engine/lua/ClassBinder.h"
#include "engine/lua/LuaValue.h"

namespace {

using Engine::Lua::LuaValue;

// One URL, or an array of candidate URLs.
std::vector<std::string> UrlGroup(const LuaValue& urls) {
  if (urls.IsString()) return {urls.AsString()};
  // Anything but a string or a table, nil included, raises an error that names the type found.
  if (!urls.IsTable()) throw std::invalid_argument(std::string("a URL or a list of URLs expected, got ") + urls.TypeName());
  Engine::Lua::LuaTable table = urls.AsTable();
  std::vector<std::string> group;
  // Lua arrays count from 1, so the last index is the length itself. An empty table gives an empty
  // group.
  for (int64_t i = 1; i <= table.Length(); ++i) group.push_back(table.Get<std::string>(i));
  return group;
}

}  // namespace

void BindGameDownloaderManagerLua(Engine::Lua::LuaEnv& env) {
  using M = GameDownloaderManager;
  Engine::Lua::ClassBinder<M>(env, "GameDownloaderManager")
      .StaticProperty("Instance", &M::Instance)
      .Constant("MAX_WORKER", M::MAX_WORKER)
      .Method("StartDownload",
              [](M& self, const LuaValue& urls, const std::string& game) { self.StartDownload(UrlGroup(urls), game); })
      .Method("StartCheckDownloadSize", [](M& self, const LuaValue& urls, const std::string& game) {
        self.StartCheckDownloadSize(UrlGroup(urls), game);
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
