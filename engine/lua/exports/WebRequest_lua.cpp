#include "engine/net/WebRequest.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/assets/AssetBundle.h"
#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"

namespace Engine::Lua {

// The request the content managers' progress and fetch routines take: made,
// sent and read from Lua; the transfer itself stays the engine's.
void BindWebRequestLua(LuaEnv& env) {
  BindEnum<WebRequestResult>(env, "Engine.WebRequest.Result");

  using W = WebRequest;
  ClassBinder<W>(env, "Engine.WebRequest")
      .Function("Get", [](const std::string& url) { return W::Get(url); })
      .Function("GetAssetBundle",
                [](const std::string& url, std::optional<uint32_t> crc) { return W::GetAssetBundle(url, crc.value_or(0)); })
      .Property("url", &W::url)
      .Property("method", &W::method)
      .Field("timeout", &W::timeout)
      .Field("redirectLimit", &W::redirectLimit)
      .Method("SendWebRequest", [](W& w) { return std::static_pointer_cast<AsyncOperation>(w.SendWebRequest()); })
      .Method("Abort", &W::Abort)
      .Property("isDone", &W::isDone)
      .Property("result", [](const W& w) { return static_cast<int>(w.result()); })
      .Property("responseCode", [](const W& w) { return static_cast<int64_t>(w.responseCode()); })
      .Property("error", &W::error)
      .Property("downloadProgress", &W::downloadProgress)
      .Property("downloadedBytes", [](const W& w) { return static_cast<int64_t>(w.downloadedBytes()); })
      .Property("text", &W::text)
      // The package a GetAssetBundle request delivered, once done; nil otherwise.
      .Property("assetBundle", [](const W& w) -> std::shared_ptr<AssetBundle> {
        auto* handler = dynamic_cast<DownloadHandlerAssetBundle*>(w.downloadHandler().get());
        return handler && w.isDone() ? handler->assetBundle() : nullptr;
      });
}

}  // namespace Engine::Lua
