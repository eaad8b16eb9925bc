/*
 * Brings packages into the manager's table and hands out their assets as promises.
 * LoadAssetPromise tries the package files first; if that yields no asset, it goes through
 * LoadAssetBundlePromise to a web fetch of the dependencies and then the package.
 * PreloadAssetBundleCoroutine does these fetches with two tables: assetbundleDic holds loaded
 * packages by name, and mCacheRequests holds requests under way by path, so callers asking for the
 * same path wait on one request. LoadAssetBundleAsync stands apart: it sends a single request,
 * without retries and without mCacheRequests.
 */
#pragma once
// Promise loads and web fetches of a content-package manager (the main app's or
// the sub-game's): templated on the manager, whose loaded-package table, manifests
// and routines they use. Routines run on the manager's component, so a relaunch
// of the manager stops them.
#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/paths/ResourcesManifest.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Promise.h"
#include "engine/core/Runtime.h"
#include "engine/net/DownloadHandler.h"
#include "engine/net/Network.h"
#include "engine/net/WebRequest.h"
#include "engine/routine/Routine.h"

namespace AssetBundlePromiseLoads {

using ObjectPtr = std::shared_ptr<Engine::Object>;
using BundlePtr = std::shared_ptr<Engine::AssetBundle>;
using OnClickRetry = std::function<void(std::function<void(bool)>)>;
using OnSucceed = std::function<void(const BundlePtr&)>;
using OnProgress = std::function<void(float)>;
using OnError = std::function<void(const std::string&)>;

inline std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

inline void Error(const std::string& msg, const OnError& onError, bool logError) {
  if (onError) onError(msg);
  if (logError) Engine::Log::Error(msg);
}

// Runs beside the fetch with its own share of the request, and ends without reporting a final 1.0.
inline Engine::Routine ShowProgress(std::shared_ptr<Engine::WebRequest> request, OnProgress progressAction) {
  while (request && !request->isDone()) {
    if (progressAction) progressAction(request->downloadProgress());
    co_await Engine::NextFrame{};
  }
}

// Fetches one package by web request into the manager's table. A failed fetch
// leaves the in-flight table so a later call sends a new request.
template <class M>
Engine::Routine PreloadAssetBundleCoroutine(M* m, std::string assetbundleName, std::string path, OnSucceed onSucceed,
                                            OnProgress progressAction, OnError onError, bool retry,
                                            int retriedCount = 0) {
  // cache and, further down, table are references held across the suspensions, so both containers
  // must stay where they are while this routine lives; adding or erasing entries is fine.
  auto& cache = m->mCacheRequests;
  if (Engine::Network::internetReachability() == Engine::NetworkReachability::NotReachable) {
    if (onError) onError("NetworkReachability.NotReachable : " + assetbundleName);
    co_return;
  }
  // The package name must contain the lower-case game name and is not lowered itself: for a game
  // "Poker", "poker/ui" passes and "Poker/ui" is refused.
  if (assetbundleName.find(Lower(m->GamePackName)) == std::string::npos && assetbundleName != "AssetBundle") {
    if (onError) onError("Not support assetbundle name: " + assetbundleName);
    co_return;
  }
  if (!M::assetbundleDic) M::assetbundleDic = std::make_unique<typename M::AssetBundleTable>();
  auto& table = *M::assetbundleDic;
  if (auto it = table.find(assetbundleName); it != table.end() && it->second && !it->second->isUnloaded()) {
    if (onSucceed) onSucceed(it->second);
    if (progressAction) progressAction(1.0f);
    co_return;
  }
  std::shared_ptr<Engine::WebRequest> request;
  // A request for the same path is already under way, so this caller waits for it and reads the
  // same result; its progressAction is not called meanwhile.
  if (auto it = cache.find(path); it != cache.end()) {
    request = it->second;
    co_await Engine::WaitUntil([request] { return request->isDone(); });
  } else {
    uint32_t crc = 0;
    if (assetbundleName != "AssetBundle") {
      if (m->ResourcesManifest) {
        if (auto info = m->ResourcesManifest->GetAssetBundleInfo(assetbundleName)) {
          // Every attempt keeps the check: a retry must not accept a damaged package.
          crc = info->Crc;
          Engine::Log::Info("INFO: " + info->ToString());
        }
      } else {
        Engine::Log::Error("ResourcesManifest is NULLL");
      }
    }
    request = Engine::WebRequest::GetAssetBundle(path, crc);
    // Entered before it is sent, so a second call for this path joins this request instead of
    // sending its own.
    cache[path] = request;
    request->redirectLimit = 5;
    request->timeout = 60;
    m->StartCoroutine(ShowProgress(request, progressAction));
    auto op = request->SendWebRequest();
    co_await Engine::WaitFor(op);
  }
  co_await Engine::NextFrame{};
  // Several callers may share one failed request. The first to resume removes it and may store a
  // retry under the same path, so the others erase the entry only if it is still the request they
  // waited for.
  auto forget = [&cache, &path, request] {
    if (auto it = cache.find(path); it != cache.end() && it->second == request) cache.erase(it);
  };
  const Engine::WebRequestResult result = request->result();
  const bool failed = result == Engine::WebRequestResult::ConnectionError ||
                      result == Engine::WebRequestResult::ProtocolError ||
                      result == Engine::WebRequestResult::DataProcessingError;
  if (failed) {
    // This must come before the retry: otherwise the nested call would find the finished, failed
    // request in the cache and use up its attempts without sending anything.
    forget();
    // A missing file would be missing again, so a 404 ends here even with retry set.
    if (request->responseCode() == 404) {
      Error(request->error() + "\nCheck Fetch PATH:" + path, onError, true);
      co_return;
    }
    if (retry) {
      ++retriedCount;
      Engine::Log::Warning("Tried: " + Engine::Format::Int(retriedCount) + " --> " + Engine::Format::Int(M::MAX_RETRY_COUNT) +
                           "\n" + path + "\nDownloading Count:" + Engine::Format::Int(static_cast<int64_t>(cache.size())));
      // The limit counts all attempts, the first included: with a limit of 3, the first two
      // failures bring the count to 1 and 2 and start another attempt, and the third ends in the
      // error below. onError is called once, after the last attempt.
      if (retriedCount < M::MAX_RETRY_COUNT) {
        co_await PreloadAssetBundleCoroutine(m, assetbundleName, path, onSucceed, progressAction, onError, retry,
                                             retriedCount);
        co_return;
      }
    }
    Error(request->error() + "\nError Fetch:" + path, onError, false);
    co_return;
  }
  auto* handler = dynamic_cast<Engine::DownloadHandlerAssetBundle*>(request->downloadHandler().get());
  BundlePtr bundle = handler ? handler->assetBundle() : nullptr;
  if (bundle) {
    Engine::Log::Info("DIG : ab cached ----> \n" + path);
    table[assetbundleName] = bundle;
    if (onSucceed) onSucceed(bundle);
  } else if (onError) {
    onError("request is not assetbundle");
  }
  forget();
}

// Fetches the names in order from ResRoot; stops at the first error.
template <class M>
Engine::Routine PreloadGivenAssetBundlesCoroutine(M* m, std::vector<std::string> assetbundles, OnProgress loadProgressAction,
                                                  std::function<void(const std::vector<BundlePtr>&)> onFinished,
                                                  OnError reject) {
  // The results sit behind shared pointers because the callbacks below are copied into the nested
  // routines and must write to the same objects. An empty list skips the loop and gives onFinished
  // an empty vector.
  auto delivered = std::make_shared<std::vector<BundlePtr>>();
  auto error = std::make_shared<std::string>();
  auto failed = std::make_shared<bool>(false);
  const float count = assetbundles.empty() ? 1.0f : static_cast<float>(assetbundles.size());
  for (size_t i = 0; i < assetbundles.size(); ++i) {
    // Whole-list progress: finished packages plus the current one's share.
    const float done = static_cast<float>(i);
    // With 4 packages, half of the third gives (2 + 0.5) / 4 = 0.625.
    OnProgress progress = [loadProgressAction, done, count](float p) {
      if (loadProgressAction) loadProgressAction((done + p) / count);
    };
    // Callbacks named, not temporaries of the awaited call: the compiler
    // destroys such temporaries too early across the suspension.
    const std::string path = m->ResRoot() + assetbundles[i];
    OnSucceed collect = [delivered](const BundlePtr& b) { delivered->push_back(b); };
    OnError stop = [error, failed](const std::string& e) {
      *failed = true;
      *error = e;
    };
    co_await PreloadAssetBundleCoroutine(m, assetbundles[i], path, collect, progress, stop, true);
    if (*failed) {
      if (reject) reject(*error);
      co_return;
    }
  }
  if (onFinished) onFinished(*delivered);
}

// The dependencies of the package (as one list), then the package itself.
template <class M>
Engine::Routine PreloadAssetBundleWithDependenciesCoroutine(M* m, std::string assetbundle, OnSucceed onFinished,
                                                            OnError reject) {
  // A relaunch stops the manager's routines; the caller must still hear back.
  struct StoppedGuard {
    std::shared_ptr<bool> settled;
    OnError reject;
    std::string name;
    // Runs when the routine's frame is destroyed, at its normal end or when it is stopped
    // half-way; a flag still false means that no callback has answered yet.
    ~StoppedGuard() {
      if (!*settled && reject && Engine::Runtime::Exists()) reject("package fetch stopped: " + name);
    }
  };
  auto settled = std::make_shared<bool>(false);
  // The guard copies reject before it is wrapped below, so its own call goes straight to the
  // caller.
  const StoppedGuard guard{settled, reject, assetbundle};
  // Wrapped even when empty, since a success must be noted in any case; the flag is set first, so
  // the guard stays quiet even if done itself ends this routine.
  onFinished = [settled, done = std::move(onFinished)](const BundlePtr& b) {
    *settled = true;
    if (done) done(b);
  };
  // An empty reject stays empty: a wrapper around it would pass the null checks further on and
  // then throw when called.
  if (reject) {
    reject = [settled, fail = std::move(reject)](const std::string& e) {
      *settled = true;
      fail(e);
    };
  }
  std::vector<std::string> dependencies;
  if (m->MainManifest) dependencies = m->MainManifest->GetAllDependencies(assetbundle);
  auto delivered = std::make_shared<std::vector<BundlePtr>>();
  auto error = std::make_shared<std::string>();
  if (!dependencies.empty()) {
    std::function<void(const std::vector<BundlePtr>&)> keep = [delivered](const std::vector<BundlePtr>& all) {
      *delivered = all;
    };
    OnError note = [error](const std::string& e) { *error = e; };
    co_await PreloadGivenAssetBundlesCoroutine(m, dependencies, OnProgress{}, keep, note);
  }
  // keep runs after the whole list has arrived, so delivered is either full or empty here. Without
  // MainManifest the package is fetched alone.
  if (dependencies.empty() || delivered->size() == dependencies.size()) {
    const std::string path = m->ResRoot() + assetbundle;
    co_await PreloadAssetBundleCoroutine(m, assetbundle, path, onFinished, OnProgress{}, reject, true);
    co_return;
  }
  if (!reject) co_return;
  if (!error->empty()) {
    reject(*error);
  } else {
    reject("Download failed:\nDownloaded: " + Engine::Format::Int(static_cast<int64_t>(delivered->size())) +
           "\nAll: " + Engine::Format::Int(static_cast<int64_t>(dependencies.size())));
  }
}

template <class M>
void PreloadAssetBundleWithDependenciesCo(M* m, const std::string& assetbundle, OnSucceed onFinished, OnError reject) {
  m->StartCoroutine(PreloadAssetBundleWithDependenciesCoroutine(m, assetbundle, std::move(onFinished), std::move(reject)));
}

// Loads the package from its file, else fetches it with its dependencies.
template <class M>
Engine::Promise<BundlePtr> LoadAssetBundlePromise(M* m, const std::string& assetbundleName) {
  // A package loaded from its file settles the promise at once; otherwise the routine answers
  // later, and its guard rejects the promise if the routine is stopped.
  return Engine::Promise<BundlePtr>([m, assetbundleName](auto resolve, auto reject) {
    if (BundlePtr bundle = m->LoadAssetBundle(assetbundleName, Lower(m->GamePackName))) {
      resolve(bundle);
      return;
    }
    PreloadAssetBundleWithDependenciesCo(m, assetbundleName, resolve, reject);
  });
}

template <class M>
Engine::Promise<ObjectPtr> LoadAssetPromise(M* m, const Engine::TypeInfo& type, const std::string& asset,
                                            OnClickRetry onClickRetry) {
  using ObjectPromise = Engine::Promise<ObjectPtr>;
  if (!m) return ObjectPromise::Rejected("content manager is gone: " + asset);
  if (!M::OnClickRetry && onClickRetry) M::OnClickRetry = onClickRetry;
  if (!m->IsReady) return ObjectPromise::Rejected(M::StaticType().name + " is NOT ready");
  const std::string path = Lower(asset);
  const auto names = m->FindAllAssetBundleNameByAsset(path);
  if (names) {
    // Packages are tried in order until one loads, and that one alone is searched. If none loads,
    // or the asset is not in it, the fetch below asks for the first name.
    for (const std::string& name : *names) {
      if (BundlePtr bundle = m->LoadAssetBundleAndDependencies(name, false)) {
        if (ObjectPtr found = bundle->LoadAsset(path, type)) return ObjectPromise::Resolved(found);
        break;
      }
    }
  }
  if (!names || names->empty()) return ObjectPromise::Rejected("can NOT find asset's assetbundles:" + path);
  // The callbacks keep a pointer to type, so the TypeInfo must outlive the promise, as a static
  // one from StaticType() does.
  const Engine::TypeInfo* t = &type;
  return LoadAssetBundlePromise(m, names->front())
      .Then(
          [path, t](const BundlePtr& bundle) -> ObjectPromise {
            if (ObjectPtr found = bundle ? bundle->LoadAsset(path, *t) : nullptr) return ObjectPromise::Resolved(found);
            // The fetched package lacks the asset: say so rather than leave the caller waiting.
            return ObjectPromise::Rejected("can NOT find asset in assetbundle:" + path);
          },
          [m, t, asset, onClickRetry](const std::string& error) -> ObjectPromise {
            if (!onClickRetry) return ObjectPromise::Rejected(error);
            // Stays pending until the handler calls its argument with true or false; the copies
            // captured below settle this same promise.
            ObjectPromise outcome;
            onClickRetry([m, t, asset, onClickRetry, error, outcome](bool again) {
              if (!again) {
                outcome.Reject("retry declined: " + error);
                return;
              }
              // A retry starts from the beginning, with the readiness check and the file lookup,
              // and a further failure asks the handler again.
              LoadAssetPromise(m, *t, asset, onClickRetry)
                  .Done([outcome](const ObjectPtr& o) { outcome.Resolve(o); },
                        [outcome](const std::string& e) { outcome.Reject(e); });
            });
            return outcome;
          });
}

// Loads one package of game subapp by web request from its file location.
template <class M>
Engine::Routine LoadAssetBundleAsync(M* m, std::string assetbundlename, std::string subapp,
                                     std::function<void(const BundlePtr&)> onFinished, std::string base) {
  auto finish = [&onFinished](const BundlePtr& b) {
    if (onFinished) onFinished(b);
  };
  if (assetbundlename.empty() || !m->MainManifest) co_return finish(nullptr);
  if (!M::assetbundleDic) M::assetbundleDic = std::make_unique<typename M::AssetBundleTable>();
  auto& table = *M::assetbundleDic;
  if (auto it = table.find(assetbundlename); it != table.end() && it->second) co_return finish(it->second);
  if (Lower(assetbundlename).find(Lower(subapp)) == std::string::npos) co_return finish(nullptr);
  // The folder is lowered, the package name is used as given: base "root", subapp "Poker" and name
  // "poker_ui" give "root/poker/poker_ui".
  const std::string url = base + "/" + Lower(subapp) + "/" + assetbundlename;
  // The CRC of the package itself, not of whatever the URL ends with.
  const uint32_t crc = m->ResourcesManifest ? m->ResourcesManifest->GetAssetBundleCrc(assetbundlename) : 0;
  auto request = Engine::WebRequest::GetAssetBundle(url, crc);
  co_await Engine::WaitFor(request->SendWebRequest());
  auto* handler = dynamic_cast<Engine::DownloadHandlerAssetBundle*>(request->downloadHandler().get());
  BundlePtr bundle = handler ? handler->assetBundle() : nullptr;
  if (bundle) table[assetbundlename] = bundle;
  request.reset();
  finish(bundle);
}

// Fills the managers' background-fetch slot (TryLoadAsset) with the given-list fetch.
template <class M>
void InstallBackgroundFetch() {
  // No callbacks are given: fetched packages are found later through the manager's table, and a
  // failure ends the list without telling the caller.
  M::StartPreloadGivenAssetBundles = [](M& manager, const std::vector<std::string>& assetbundles) {
    manager.StartCoroutine(PreloadGivenAssetBundlesCoroutine(&manager, assetbundles, nullptr, nullptr, nullptr));
  };
}

}  // namespace AssetBundlePromiseLoads
