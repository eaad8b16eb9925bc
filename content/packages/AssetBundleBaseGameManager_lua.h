/*
 * Builds the Lua surface of a content manager type M on one class binder, group by group, with
 * BindShared as the entry point. The lambdas turn Lua arguments into a C++ call on the manager or
 * on a Loads function. Hook first makes a typed callback of a Lua function, and Run starts a
 * routine on the manager without handing anything back. A script therefore learns how such a
 * routine ended through its callbacks or by reading the manager's state. LoadAssetBundle and Error
 * are each registered twice under one name, with different parameters.
 */
#pragma once
// What the Lua glue of both content managers shares: the single instance and
// the manager base, the launch state and manifests (read-only), the queries,
// the loads, the promise and web-request loads, the preloads and the launch
// steps. Routines start on the manager's own component, as the manager starts
// its own, so a relaunch stops them; they answer nothing to Lua. Lua callbacks
// are logged callbacks: an error in one is logged, and the routine goes on.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "content/packages/AssetBundlePreloads.h"
#include "content/paths/ResourcesManifest.h"
#include "content/paths/ResourcesPackages.h"
#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"
#include "engine/net/WebRequest.h"
#include "framework/core/MonoSingleton_lua.h"

namespace AssetBundleManagerLua {

namespace Loads = AssetBundlePromiseLoads;
using Engine::TypeInfo;
using Engine::Lua::ClassBinder;
using Engine::Lua::LuaFunction;
using BundlePtr = Loads::BundlePtr;
using ObjectPtr = Loads::ObjectPtr;
using ObjectPromise = Engine::Promise<ObjectPtr>;
using Names = std::vector<std::string>;
using Progress = void(float);
using Failure = void(const std::string&);
using Delivered = void(const BundlePtr&);
using DeliveredAll = void(const std::vector<BundlePtr>&);

// A Lua function (or nil) as the callback of a member, named in its error log.
template <class M, class Sig>
std::function<Sig> Hook(const LuaFunction& fn, const char* member) {
  // The label is the registered type name, a dot and the member text, so the text passed in must
  // match the bound name or the log points to the wrong call.
  return Engine::Lua::Logged<Sig>(fn, M::StaticType().name + "." + member);
}

// The shown preload routines keep the manager as a plain pointer in their frames. Starting them on
// the manager itself ties them to its lifetime; another component could keep them running after it
// is gone.
template <class M>
void Run(M& m, Engine::Routine routine) {
  m.StartCoroutine(std::move(routine));
}

// Readiness and failure are separate states: PreloadInitialFiles can stop with neither set, so a
// script that only polls IsReady may wait on a launch that has already ended.
template <class M>
ClassBinder<M>& BindState(ClassBinder<M>& b) {
  // Instance is a function evaluated at each read, so Lua gets the current instance and not one
  // captured at binding time. CheckAssetBundleIsEmbedded answers false when the resources
  // manifest, its raw data or the package's record is absent, so before the manifest is loaded
  // false does not mean "not embedded".
  return b.StaticProperty("Instance", [] { return M::Instance(); })
      .ReadOnlyField("GamePackName", &M::GamePackName)
      .ReadOnlyField("Version", &M::Version)
      .ReadOnlyField("IsReady", &M::IsReady)
      .ReadOnlyField("ErrorCode", &M::ErrorCode)
      .ReadOnlyField("MainManifest", &M::MainManifest)
      .ReadOnlyField("ResourcesManifest", &M::ResourcesManifest)
      .ReadOnlyField("ResourcesPackages", &M::ResourcesPackages)
      .Property("IsFailed", [](const M& m) { return m.IsFailed(); })
      .Method("WaitForLaunch", [](const M& m) { return m.WaitForLaunch(); })
      .Method("HasAsset", [](const M& m, const std::string& asset) { return m.HasAsset(asset); })
      .Function("ShouldFallbackFromMain", &M::ShouldFallbackFromMain)
      .Method("IsExist", [](const M& m, const std::string& name) { return m.IsExist(name); })
      .Method("IsAssetExist", [](const M& m, const std::string& asset) { return m.IsAssetExist(asset); })
      .Method("IsSceneExist", [](const M& m, const std::string& scene) { return m.IsSceneExist(scene); })
      .Method("CheckIsSceneReady", [](M& m, const std::string& scene) { return m.CheckIsSceneReady(scene); })
      .Method("FindAllAssetNames", [](M& m, const std::string& name) { return m.FindAllAssetNames(name); })
      .Method("FindAllAssetBundleNameByAsset",
              [](const M& m, const std::string& asset) { return m.FindAllAssetBundleNameByAsset(asset); })
      .Method("FindAssetBundleNameByScene",
              [](const M& m, const std::string& scene) { return m.FindAssetBundleNameByScene(scene); })
      .Method("FindAllAssetBundleFilesNameByPackage",
              [](const M& m, const std::string& package) { return m.FindAllAssetBundleFilesNameByPackage(package); })
      .Method("CheckAssetBundleIsEmbedded",
              [](const M& m, const std::string& name) { return Loads::CheckAssetBundleIsEmbedded(&m, name); });
}

// Types are a registered type's name or an exported class; an unknown one loads nothing.
template <class M>
ClassBinder<M>& BindLoads(ClassBinder<M>& b) {
  using OnClickRetry = Loads::OnClickRetry;
  // A separate lambda for each argument count fixes which C++ call is made. Without a subapp
  // argument the manager is called with the name alone.
  return b.Method("LoadAssetBundle", [](M& m, const std::string& name) { return m.LoadAssetBundle(name); })
      .Method("LoadAssetBundle",
              [](M& m, const std::string& name, const std::string& subapp) { return m.LoadAssetBundle(name, subapp); })
      .Method("LoadAssetBundleAndDependencies",
              [](M& m, const std::string& name, bool isLogError) { return m.LoadAssetBundleAndDependencies(name, isLogError); })
      .Method("LoadAsset",
              [](M& m, const TypeInfo* type, const std::string& asset) -> ObjectPtr {
                // An unknown type arrives as a null pointer. The test must come before the
                // dereference, and the script gets an empty result.
                return type ? m.LoadAsset(*type, asset) : nullptr;
              })
      .Method("LoadAssetAsync",
              [](M& m, const TypeInfo* type, const std::string& asset) -> std::shared_ptr<Engine::AssetBundleRequest> {
                return type ? m.LoadAssetAsync(*type, asset) : nullptr;
              })
      .Method("TryLoadAsset",
              [](M& m, const TypeInfo* type, const std::string& asset) -> ObjectPtr {
                return type ? m.TryLoadAsset(*type, asset) : nullptr;
              })
      .Method("LoadSceneAsync",
              [](M& m, const std::string& scene, Engine::LoadSceneMode mode) {
                // The mode comes from a script, so it passes through CheckedSceneMode before the
                // manager sees it.
                return m.LoadSceneAsync(scene, Engine::Lua::CheckedSceneMode(mode));
              })
      // onClickRetry gets the answer continuation: answer(true) retries.
      .Method("LoadAssetPromise",
              [](M& m, const TypeInfo* type, const std::string& asset, std::optional<OnClickRetry> onClickRetry) {
                // A rejected promise, not an empty result, lets the script handle a bad type on
                // the same path as a failed load. Asset "ui/a" gives the message "type is NULL:
                // ui/a".
                if (!type) return ObjectPromise::Rejected("type is NULL: " + asset);
                // The prompt is optional in Lua; when it is left out, an empty OnClickRetry is
                // passed on.
                return Loads::LoadAssetPromise(&m, *type, asset, std::move(onClickRetry).value_or(OnClickRetry()));
              })
      // A promise of the package itself (CS.Engine.Promise, the value an Engine.AssetBundle).
      .Method("LoadAssetBundlePromise",
              [](M& m, const std::string& name) {
                // Then converts the package pointer to an object pointer, so both promise members
                // hand Lua the same promise type.
                return Loads::LoadAssetBundlePromise(&m, name).Then([](const BundlePtr& p) { return ObjectPtr(p); });
              })
      .Method("LoadAssetBundleAsync",
              [](M& m, const std::string& name, const std::string& subapp, const LuaFunction& onFinished) {
                // This overload is a plain function that returns a routine: it reads IsNeedHotFix
                // and picks the root folder at the moment of the call, before the routine starts.
                // A later change of the setting does not move a load already under way.
                Run(m, Loads::LoadAssetBundleAsync(&m, name, subapp,
                                                   Hook<M, Delivered>(onFinished, "LoadAssetBundleAsync")));
              });
}

// Two kinds of preload meet here. Functions that return a routine need Run, or nothing would start
// them. PreloadGivenAssetBundlesAsync and PreloadAllAssetBundlesAsync return nothing and start
// their own routines on the manager, so they are called directly.
template <class M>
ClassBinder<M>& BindPreloads(ClassBinder<M>& b) {
  return b
      .Method("PreloadAssetBundleCoroutine",
              [](M& m, const std::string& name, const std::string& path, const LuaFunction& onSucceed,
                 const LuaFunction& progressAction, const LuaFunction& onError, bool retry,
                 std::optional<int32_t> retriedCount) {
                // One constant feeds the three hooks, so an error in any of these callbacks is
                // logged under the same member.
                constexpr const char* member = "PreloadAssetBundleCoroutine";
                // An omitted retriedCount counts as 0, a first attempt.
                Run(m, Loads::PreloadAssetBundleCoroutine(&m, name, path, Hook<M, Delivered>(onSucceed, member),
                                                          Hook<M, Progress>(progressAction, member),
                                                          Hook<M, Failure>(onError, member), retry,
                                                          retriedCount.value_or(0)));
              })
      .Method("PreloadGivenAssetBundlesCoroutine",
              [](M& m, const Names& names, const LuaFunction& progress, const LuaFunction& onFinished,
                 const LuaFunction& reject) {
                constexpr const char* member = "PreloadGivenAssetBundlesCoroutine";
                // Progress comes first here, unlike in PreloadAssetBundleCoroutine, and onFinished
                // takes a list of packages where the single fetch takes one.
                Run(m, Loads::PreloadGivenAssetBundlesCoroutine(&m, names, Hook<M, Progress>(progress, member),
                                                                Hook<M, DeliveredAll>(onFinished, member),
                                                                Hook<M, Failure>(reject, member)));
              })
      .Method("PreloadGivenAssetBundlesAsync",
              [](M& m, const Names& names, const LuaFunction& progress) {
                // Only progress can be hooked: the function passes empty finish and error
                // callbacks on, so the script is not told of the end or of a failure.
                Loads::PreloadGivenAssetBundlesAsync(&m, names,
                                                     Hook<M, Progress>(progress, "PreloadGivenAssetBundlesAsync"));
              })
      .Method("PreloadAssetBundleWithDependenciesCoroutine",
              [](M& m, const std::string& name, const LuaFunction& onFinished, const LuaFunction& reject) {
                constexpr const char* member = "PreloadAssetBundleWithDependenciesCoroutine";
                Run(m, Loads::PreloadAssetBundleWithDependenciesCoroutine(&m, name, Hook<M, Delivered>(onFinished, member),
                                                                          Hook<M, Failure>(reject, member)));
              })
      .Method("PreloadAssetBundleWithDependenciesCo",
              [](M& m, const std::string& name, const LuaFunction& onFinished, const LuaFunction& reject) {
                constexpr const char* member = "PreloadAssetBundleWithDependenciesCo";
                // No Run here, unlike the routine bound just above with the same callbacks: the
                // function is called directly.
                Loads::PreloadAssetBundleWithDependenciesCo(&m, name, Hook<M, Delivered>(onFinished, member),
                                                            Hook<M, Failure>(reject, member));
              })
      // predicate(name) picks the packages (nil: all); OnUpdate(index, count, progress).
      .Method("PreloadAllAssetBundles",
              [](M& m, const LuaFunction& predicate, const LuaFunction& onUpdate) {
                constexpr const char* member = "PreloadAllAssetBundles";
                // The predicate is asked about every name before the first fetch, and the count is
                // the number it accepted. Packages already in the table or of another game are
                // skipped later but keep their place: with four accepted and the second already
                // loaded, the index goes 1, 3, 4 and the count stays 4.
                Run(m, Loads::PreloadAllAssetBundles(&m, Hook<M, bool(const std::string&)>(predicate, member),
                                                     Hook<M, void(float, float, float)>(onUpdate, member)));
              })
      .Method("PreloadAllAssetBundlesAsync", [](M& m) { Loads::PreloadAllAssetBundlesAsync(&m); })
      .Method("PreloadSceneAssetBundles",
              [](M& m, const std::string& sceneName, const LuaFunction& progress) {
                // Progress may never be called: unless the settings load from packages, the main
                // manifest is there and the scene has a package, the routine only waits a frame.
                Run(m, Loads::PreloadSceneAssetBundles(&m, sceneName,
                                                       Hook<M, Progress>(progress, "PreloadSceneAssetBundles")));
              })
      .Method("PreloadSameLoadOrderAssetBundles",
              [](M& m, int32_t loadOrder, bool isGeneral, const LuaFunction& progress) {
                // Names that do not contain the lower-cased game name are dropped. If none remain,
                // nothing is fetched and progress stays silent.
                Run(m, Loads::PreloadSameLoadOrderAssetBundles(
                           &m, loadOrder, isGeneral, Hook<M, Progress>(progress, "PreloadSameLoadOrderAssetBundles")));
              })
      .Method("PreloadSameLoadOrderSceneAssetBunles",
              [](M& m, int32_t loadOrder, bool isGeneral, const LuaFunction& progress) {
                // Leads to the same routine as the binding above; only the name in the callback's
                // error log differs.
                Run(m, Loads::PreloadSameLoadOrderSceneAssetBunles(
                           &m, loadOrder, isGeneral, Hook<M, Progress>(progress, "PreloadSameLoadOrderSceneAssetBunles")));
              })
      .Method("PreloadInitialFiles", [](M& m) { Run(m, Loads::PreloadInitialFiles(&m)); });
}

// Error(code, message) is the launch's; Error(message, onError, logError) the fetches'.
template <class M>
ClassBinder<M>& BindLaunchSteps(ClassBinder<M>& b) {
  using Manifest = std::shared_ptr<::ResourcesManifest>;
  // The manifest steps can be run singly, but LoadMainManifest and LoadResourcesManifest only
  // store their manifest. PreloadInitialFiles runs them in that order and then sets Version and
  // IsReady, the latter only while ErrorCode is None.
  return b.Method("Preprocess", [](M& m, bool isSkipAssetBundle) { Run(m, m.Preprocess(isSkipAssetBundle)); })
      .Method("CopyAllInitialFiles",
              [](M& m, Manifest current, bool isSkipAssetBundle) {
                Run(m, m.CopyAllInitialFiles(std::move(current), isSkipAssetBundle));
              })
      .Method("PreprocessFinished", [](M& m, Manifest current) { return m.PreprocessFinished(std::move(current)); })
      .Method("Error", [](M& m, emErrorCode ec, const std::string& message) { m.Error(ec, message); })
      .Method("Error",
              [](M&, const std::string& message, const LuaFunction& onError, bool logError) {
                // The manager argument is left unnamed because the fetch error report takes only
                // the message, the callback and the log flag.
                Loads::Error(message, Hook<M, Failure>(onError, "Error"), logError);
              })
      .Method("ShowProgress",
              [](M& m, std::shared_ptr<Engine::WebRequest> request, const LuaFunction& progress) {
                Run(m, Loads::ShowProgress(std::move(request), Hook<M, Progress>(progress, "ShowProgress")));
              })
      .Method("LoadMainManifest", [](M& m) { Run(m, Loads::LoadMainManifest(&m)); })
      .Method("LoadResourcesManifest", [](M& m) { Run(m, Loads::LoadResourcesManifest(&m)); })
      .Method("CheckNetwork", [](M& m) { Run(m, Loads::CheckNetwork(&m)); });
}

// Call this once per manager type with its own binder. It returns that same binder, so the caller
// can chain the members only its manager has.
template <class M>
ClassBinder<M>& BindShared(ClassBinder<M>& b) {
  // The five steps extend the one binder in place, which is why the references returned in between
  // can be dropped.
  MonoSingletonLua::BindManagerBase(b);
  BindState(b);
  BindLoads(b);
  BindPreloads(b);
  return BindLaunchSteps(b);
}

}  // namespace AssetBundleManagerLua
