#pragma once
// Preloading by web request (all packages, a scene's, a load order's), the
// launch that reads both manifests by web request, and the network wait.
// Templated on the manager like the promise loads; every routine runs on the
// manager's component, so a relaunch stops it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/packages/AssetBundlePromiseLoads.h"
#include "content/paths/Common.h"
#include "content/emErrorCode.h"
#include "framework/core/SettingReader.h"

namespace AssetBundlePromiseLoads {

using OnUpdateAll = std::function<void(float, float, float)>;

template <class M>
bool TableHolds(const std::string& assetbundleName) {
  return M::assetbundleDic && M::assetbundleDic->count(assetbundleName) != 0;
}

inline bool ContainsGame(const std::string& assetbundleName, const std::string& gamePackName) {
  return assetbundleName.find(Lower(gamePackName)) != std::string::npos;
}

// The user's answer to one retry prompt. Shared with the prompt's continuation,
// which may run after the waiting routine has died.
struct RetryAnswer {
  std::optional<bool> again;
};

// Asks the installed prompt, when there is one; the answer lands in the result.
template <class M>
std::shared_ptr<RetryAnswer> AskRetry(const std::string& logOnAnswer = {}) {
  if (!M::OnClickRetry) return nullptr;
  auto answer = std::make_shared<RetryAnswer>();
  M::OnClickRetry([answer, logOnAnswer](bool again) {
    if (!logOnAnswer.empty()) Engine::Log::Warning(logOnAnswer);
    answer->again = again;
  });
  return answer;
}

// Fetches the game's packages one after the other; OnUpdate gets (index + 1, count, progress).
template <class M>
Engine::Routine PreloadAllAssetBundles(M* m, std::function<bool(const std::string&)> predicate, OnUpdateAll OnUpdate) {
  std::vector<std::string> list;
  if (m->MainManifest)
    for (const std::string& name : m->MainManifest->GetAllAssetBundles())
      if (!predicate || predicate(name)) list.push_back(name);
  const float count = static_cast<float>(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string& name = list[i];
    if (!ContainsGame(Lower(name), m->GamePackName) || TableHolds<M>(name)) continue;
    const float index = static_cast<float>(i + 1);
    OnProgress progress = [OnUpdate, index, count](float p) {
      if (OnUpdate) OnUpdate(index, count, p);
    };
    const std::string path = m->ResRoot() + name;
    co_await PreloadAssetBundleCoroutine(m, name, path, OnSucceed{}, progress, OnError{}, true);
  }
  co_await Engine::NextFrame{};
}

// Starts the given-list fetch with its progress and no other callbacks.
template <class M>
void PreloadGivenAssetBundlesAsync(M* m, std::vector<std::string> assetBundles, OnProgress loadingProgress) {
  m->StartCoroutine(PreloadGivenAssetBundlesCoroutine(m, std::move(assetBundles), std::move(loadingProgress),
                                                      std::function<void(const std::vector<BundlePtr>&)>{}, OnError{}));
}

// Loads one package of game subapp by web request from where its file lies:
// the writable folder under IsNeedHotFix (or without a settings asset), else
// the shipped data.
template <class M>
Engine::Routine LoadAssetBundleAsync(M* m, std::string assetbundlename, std::string subapp,
                                     std::function<void(const BundlePtr&)> onFinished) {
  SettingAsset* settings = SettingReader::ScriptableObject();
  const bool hotFix = settings ? settings->IsNeedHotFix : SettingAsset().IsNeedHotFix;
  return LoadAssetBundleAsync(m, std::move(assetbundlename), std::move(subapp), std::move(onFinished),
                              hotFix ? Common::PATH() : Common::INITIAL_PATH());
}

// Starts a fetch of every missing package of the game at once.
template <class M>
void PreloadAllAssetBundlesAsync(M* m) {
  if (!m->MainManifest) return;
  for (const std::string& name : m->MainManifest->GetAllAssetBundles()) {
    if (!ContainsGame(Lower(name), m->GamePackName) || TableHolds<M>(name)) continue;
    m->StartCoroutine(PreloadAssetBundleCoroutine(m, name, m->ResRoot() + name, nullptr, nullptr, nullptr, true));
  }
}

// The scene's package after its dependencies, when scenes come from packages.
template <class M>
Engine::Routine PreloadSceneAssetBundles(M* m, std::string sceneName, OnProgress loadProgressAction) {
  SettingAsset* settings = SettingReader::ScriptableObject();
  if (settings && settings->isLoadFromAssetBundle && m->MainManifest) {
    const std::optional<std::string> name = m->FindAssetBundleNameByScene(sceneName);
    if (name && !name->empty()) {
      std::vector<std::string> list = m->MainManifest->GetAllDependencies(*name);
      list.push_back(*name);
      co_await PreloadGivenAssetBundlesCoroutine(m, list, loadProgressAction,
                                                 std::function<void(const std::vector<BundlePtr>&)>{}, OnError{});
    }
  }
  co_await Engine::NextFrame{};
}

template <class M>
Engine::Routine PreloadSameLoadOrderAssetBundles(M* m, int32_t loadOrder, bool isGeneral,
                                                 OnProgress loadProgressAction) {
  std::vector<std::string> list;
  if (m->ResourcesManifest)
    for (const std::string& name : m->ResourcesManifest->GetSameLoadOrderAssetBundles(loadOrder, isGeneral))
      if (ContainsGame(name, m->GamePackName)) list.push_back(name);
  if (!list.empty())
    co_await PreloadGivenAssetBundlesCoroutine(m, list, loadProgressAction,
                                               std::function<void(const std::vector<BundlePtr>&)>{}, OnError{});
  co_await Engine::NextFrame{};
}

// Kept under its own name for its callers; the same fetch as above.
template <class M>
Engine::Routine PreloadSameLoadOrderSceneAssetBunles(M* m, int32_t loadOrder, bool isGeneral,
                                                     OnProgress loadProgressAction) {
  return PreloadSameLoadOrderAssetBundles(m, loadOrder, isGeneral, std::move(loadProgressAction));
}

template <class M>
bool CheckAssetBundleIsEmbedded(const M* m, const std::string& assetbundle) {
  if (!m->ResourcesManifest || !m->ResourcesManifest->RawData || !m->ResourcesManifest->RawData->AssetBundles)
    return false;
  const auto* record = m->ResourcesManifest->RawData->AssetBundles->Find(assetbundle);
  return record && *record && (*record)->IsEmbeded;
}

// The engine manifest fetched as the package "AssetBundle". After a failed
// fetch the prompt decides; a declined retry ends the routine rather than
// leave it waiting for a manifest that nobody fetches.
template <class M>
Engine::Routine LoadMainManifest(M* m) {
  auto delivered = std::make_shared<BundlePtr>();
  // Named, not temporaries of the awaited call: the frame keeps them alive.
  const std::string path = m->ResRoot() + "AssetBundle";
  OnSucceed keep = [delivered](const BundlePtr& b) { *delivered = b; };
  OnError logError = [](const std::string& e) { Engine::Log::Error(e); };
  co_await PreloadAssetBundleCoroutine(m, std::string("AssetBundle"), path, keep, OnProgress{}, logError, true);
  if (*delivered) {
    m->MainManifest = (*delivered)->template LoadAsset<Engine::AssetBundleManifest>("AssetBundleManifest");
    (*delivered)->Unload(false);
    co_return;
  }
  auto answer = AskRetry<M>();
  if (!answer) co_return;
  // The condition holds plain pointers: the frame owns both for the wait.
  RetryAnswer* asked = answer.get();
  co_await Engine::WaitUntil([m, asked] { return m->MainManifest || asked->again.has_value(); });
  if (!m->MainManifest && *answer->again) co_await LoadMainManifest(m);
}

// "ResourcesManifest.cfg" by plain web request; retries go through the prompt.
template <class M>
Engine::Routine LoadResourcesManifest(M* m) {
  const std::string path = m->ResRoot() + "ResourcesManifest.cfg";
  Engine::Log::Info("----> " + path);
  auto request = Engine::WebRequest::Get(path);
  co_await Engine::WaitFor(request->SendWebRequest());
  const Engine::WebRequestResult result = request->result();
  const bool failed = result == Engine::WebRequestResult::ConnectionError ||
                      result == Engine::WebRequestResult::ProtocolError ||
                      result == Engine::WebRequestResult::DataProcessingError;
  if (!failed) {
    m->ResourcesManifest = ::ResourcesManifest::LoadContent(request->text());
    if (m->ResourcesManifest) co_return;
  } else if (request->responseCode() == 404) {
    Engine::Log::Error("404: " + path);
    co_return;
  } else {
    Engine::Log::Error(path + "  Error\n" + request->error());
  }
  request.reset();
  auto answer = AskRetry<M>("Retry ---> :" + path);
  if (!answer) co_return;
  RetryAnswer* asked = answer.get();
  co_await Engine::WaitUntil([m, asked] { return m->ResourcesManifest || asked->again.has_value(); });
  if (!m->ResourcesManifest && *answer->again) co_await LoadResourcesManifest(m);
}

// The launch by web request. Sets no error code: a stop before the end
// leaves the manager neither ready nor failed.
template <class M>
Engine::Routine PreloadInitialFiles(M* m) {
  co_await LoadMainManifest(m);
  if (!m->MainManifest) {
    Engine::Log::Error("Not Main AssetBundle Loaded");
    co_return;
  }
  co_await LoadResourcesManifest(m);
  if (!m->ResourcesManifest || !m->ResourcesManifest->RawData) {
    m->ResourcesManifest.reset();
    Engine::Log::Error("Not ResourcesManifest Loaded");
    co_return;
  }
  m->ResourcesPackages = Common::LoadResourcesPackages(Common::MAINAPP);
  m->Version = m->ResourcesManifest->RawData->Version;
  m->IsReady = m->ErrorCode == ::emErrorCode::None;
}

// Waits for network reachability, asking the prompt after each miss. Without
// a prompt it ends at once (logged): nothing could end that wait.
template <class M>
Engine::Routine CheckNetwork(M* m) {
  using Engine::Network;
  using Engine::NetworkReachability;
  while (Network::internetReachability() == NetworkReachability::NotReachable) {
    if (!M::OnClickRetry) {
      Engine::Log::Warning("Network not reachable and no retry prompt installed");
      break;
    }
    auto answer = std::make_shared<RetryAnswer>();
    M::OnClickRetry([answer](bool again) {
      Engine::Log::Info(std::string("Clicked: ") + (again ? "True" : "False"));
      answer->again = again;
    });
    RetryAnswer* asked = answer.get();
    co_await Engine::WaitUntil([m, asked] {
      if (asked->again) m->hasInput = true;
      return m->hasInput;
    });
    m->hasInput = false;
  }
  m->hasInput = false;
}

}  // namespace AssetBundlePromiseLoads
