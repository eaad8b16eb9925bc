/*
 * Sets up the app-wide component when it wakes, then passes plug-in messages on to QVUtils and
 * raises the background, foreground and more-games events for their subscribers. Awake and Start
 * go through the virtual SuperOnAwake and SuperOnStart, so a subclass can replace or extend those
 * steps. Late in each frame it drives QVUtils and checks for the back key.
 */
#include "framework/core/QVApplication.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "framework/helpers/QVUtils.h"
#include "framework/sound/QVSound2D.h"

const Engine::TypeInfo& QVApplication::StaticType() {
  static const auto& t = Engine::TypeBuilder<QVApplication>("QVApplication")
                             .Message("Native_Callback", &QVApplication::Native_Callback)
                             .Message("ApplicationDidEnterBackground", &QVApplication::ApplicationDidEnterBackground)
                             .Message("ApplicationWillEnterForeground", &QVApplication::ApplicationWillEnterForeground)
                             .Done();
  return t;
}

void QVApplication::Awake() {
  // The plug-in addresses this object by name.
  gameObject()->SetName("_TGLibraryArbo_");
  SuperOnAwake();
}

void QVApplication::SuperOnAwake() {
  // A duplicate leaves before it can replace the stored instance or add a second sound component,
  // so the first one stays in charge.
  if (s_instance && s_instance.Get() != this) {
    Engine::Log::Error("TGLibrary: There can be only one instance for QVApplication. This gameObject would be destroyed");
    Engine::Destroy(gameObject());
    return;
  }
  Engine::Application::SetTargetFrameRate(60);
  s_instance = this;
  gameObject()->AddComponent<QVSound2D>();
  Engine::DontDestroyOnLoad(gameObject());
}

void QVApplication::Start() { SuperOnStart(); }

void QVApplication::SuperOnStart() { OnApplicationStart(); }

void QVApplication::LateUpdate() {
  QVUtils::LateUpdate();
  if (canShowQuitMessage && (Engine::Input::GetKeyUp(Engine::KeyCode::Menu) || Engine::Input::GetKeyUp(Engine::KeyCode::Escape))) {
    // Lowered while the action runs, so that a nested pass through here cannot ask twice;
    // afterwards it is true again, whatever the action set it to.
    canShowQuitMessage = false;
    QVUtils::CallAction_Void(QVUtils::ACTION_VOID_CONFIRM_QUIT, "");
    canShowQuitMessage = true;
  }
}

void QVApplication::Native_Callback(const std::string& param) { QVUtils::Native_Callback(param); }

void QVApplication::ApplicationDidEnterBackground() {
  if (onApplicationDidEnterBackground.HasHandlers()) onApplicationDidEnterBackground.Invoke();
}

void QVApplication::ApplicationWillEnterForeground() {
  if (onApplicationWillEnterForeground.HasHandlers()) onApplicationWillEnterForeground.Invoke();
}

void QVApplication::OnMoreGameEvent(MoreGameEvent e) {
  if (onMoreGameEventCallback.HasHandlers()) onMoreGameEventCallback.Invoke(e);
}
