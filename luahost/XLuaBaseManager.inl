#pragma once
// Members of XLuaBaseManager<T>; included by the .cpp of each host, which
// instantiates them once.
#include <exception>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "luahost/XLuaBaseManager.h"

template <class T>
bool XLuaBaseManager<T>::IsPrimary() const {
  const T* live = MonoSingleton<T>::mInstance.Get();
  return !live || live == static_cast<const T*>(this);
}

template <class T>
void XLuaBaseManager<T>::Awake() {
  if (IsPrimary()) XLuaHost::InstantiateStarter();
  MonoSingleton<T>::Awake();
}

template <class T>
void XLuaBaseManager<T>::Init() {
  // A duplicate is on its way out: it must not run the scripts a second time.
  if (!IsPrimary()) return;
  BuildEnv();
  LoadScript(commonMainScriptName);
  FetchGlobals();
  StartGameScripts();
  // The handler holds a handle, not the host: a host destroyed without quitting
  // must not be called.
  Engine::Ref<T> self(static_cast<T*>(this));
  mSceneLoadedId = Engine::SceneManager::sceneLoaded().Add([self](Engine::Scene* scene, Engine::LoadSceneMode) {
    if (T* host = self.Get()) host->OnSceneLoaded(scene);
  });
}

template <class T>
void XLuaBaseManager<T>::BuildEnv() {
  luaEnv = XLuaHost::NewEnv(GetCustomLoader());
  HasGameStart = false;
}

template <class T>
void XLuaBaseManager<T>::FetchGlobals() {
  if (!luaEnv) return;
  Engine::GameObject* go = this->gameObject();
  LuaUpdater* updater = go->template GetComponent<LuaUpdater>();
  if (!updater) updater = go->template AddComponent<LuaUpdater>();
  luaUpdater = updater;
  updater->OnInit(*luaEnv);
}

template <class T>
void XLuaBaseManager<T>::StartGameScripts() {
  if (!luaEnv) return;
  LoadScript(gameMainScriptName);
  // Its errors are logged; the game counts as started all the same.
  CallGameMainHook("Start", "GameMain.Start()");
  HasGameStart = true;
}

template <class T>
void XLuaBaseManager<T>::Restart() {
  Dispose();
  BuildEnv();
  LoadScript(commonMainScriptName);
  FetchGlobals();
  if (LuaUpdater* updater = luaUpdater.Get(); updater && luaEnv) updater->Restart(*luaEnv);
  StartGameScripts();
}

template <class T>
void XLuaBaseManager<T>::Dispose() {
  // The function references go before their environment.
  if (LuaUpdater* updater = luaUpdater.Get()) updater->OnDispose();
  if (!luaEnv) return;
  try {
    luaEnv->Dispose();
    luaEnv.reset();
  } catch (const std::exception& e) {
    Engine::Log::Error(XLuaHost::ExceptionLine(e));
  }
}

template <class T>
void XLuaBaseManager<T>::Update() {
  if (!luaEnv) return;
  luaEnv->Tick();
  if (Engine::Time::frameCount() % 100 == 0) luaEnv->FullGc();
}

template <class T>
void XLuaBaseManager<T>::OnSceneLoaded(Engine::Scene* scene) {
  if (!luaEnv || !HasGameStart || !scene) return;
  CallGameMainHook("OnLevelWasLoaded", XLuaHost::LevelLoadedText(scene->name()));
}

template <class T>
void XLuaBaseManager<T>::UnsubscribeSceneLoaded() {
  if (mSceneLoadedId == 0) return;
  if (Engine::Runtime::Exists()) Engine::SceneManager::sceneLoaded().Remove(mSceneLoadedId);
  mSceneLoadedId = 0;
}

template <class T>
void XLuaBaseManager<T>::OnApplicationQuit() {
  if (!luaEnv || !HasGameStart) return;
  UnsubscribeSceneLoaded();
  CallGameMainHook("OnApplicationQuit", "GameMain.OnApplicationQuit()");
}

template <class T>
void XLuaBaseManager<T>::OnDestroy() {
  UnsubscribeSceneLoaded();
  MonoSingleton<T>::OnDestroy();
}
