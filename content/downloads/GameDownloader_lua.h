#pragma once
// The URL argument of the download starts, shared by the downloader's and the
// queue's glue: one URL, or an array of candidate base URLs.
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/lua/LuaEnv.h"

namespace GameDownloaderLua {

inline std::vector<std::string> UrlGroup(const Engine::Lua::LuaValue& urls) {
  if (urls.IsString()) return {urls.AsString()};
  if (!urls.IsTable())
    throw std::invalid_argument(std::string("a URL or a list of URLs expected, got ") + urls.TypeName());
  Engine::Lua::LuaTable table = urls.AsTable();
  std::vector<std::string> group;
  for (int64_t i = 1; i <= table.Length(); ++i) group.push_back(table.Get<std::string>(i));
  return group;
}

}  // namespace GameDownloaderLua
