/*
 * Exposes QVApplication to Lua under its C++ member names, so scripts can reach the live instance,
 * subscribe to its events and switch the quit question off through canShowQuitMessage.
 */
#include "framework/core/QVApplication.h"

#include "engine/lua/ClassBinder.h"
#include "framework/FrameworkLua.h"

void BindQVApplicationLua(Engine::Lua::LuaEnv& env) {
  using App = QVApplication;
  // The methods are bound as member pointers, so a call on a subclass object reaches its override
  // where the method is virtual; Native_Callback is not.
  Engine::Lua::ClassBinder<App>(env, "QVApplication")
      .StaticProperty("AppInstance", &App::AppInstance)
      .Enum<App::MoreGameEvent>("MoreGameEvent")
      .Field("canShowQuitMessage", &App::canShowQuitMessage)
      .InstanceEvent("onApplicationDidEnterBackground", &App::onApplicationDidEnterBackground)
      .InstanceEvent("onApplicationWillEnterForeground", &App::onApplicationWillEnterForeground)
      .InstanceEvent("onMoreGameEventCallback", &App::onMoreGameEventCallback)
      .Method("Native_Callback", &App::Native_Callback)
      .Method("SuperOnAwake", &App::SuperOnAwake)
      .Method("SuperOnStart", &App::SuperOnStart)
      .Method("ApplicationDidEnterBackground", &App::ApplicationDidEnterBackground)
      .Method("ApplicationWillEnterForeground", &App::ApplicationWillEnterForeground)
      .Method("OnApplicationStart", &App::OnApplicationStart)
      .Method("OnMoreGameEvent", &App::OnMoreGameEvent);
}
