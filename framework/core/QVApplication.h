#pragma once
// The app's root component on "_TGLibraryArbo_": the plug-in's messages
// arrive here, the back key asks for the quit confirmation, and the app-wide
// background, foreground and more-games events are raised.
#include <functional>
#include <string>

#include "engine/core/EnumNames.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/PerRun.h"
#include "engine/routine/MonoBehaviour.h"

class QVApplication : public Engine::MonoBehaviour {
  ARBO_TYPE(QVApplication, Engine::MonoBehaviour)
 public:
  enum class MoreGameEvent : int { Show = 0, Close = 1, Selected = 2 };
  friend constexpr auto EnumNamesOf(MoreGameEvent) {
    using enum MoreGameEvent;
    return Engine::EnumTable<MoreGameEvent>({{Show, "Show"}, {Close, "Close"}, {Selected, "Selected"}});
  }

  // The live instance, or none.
  static QVApplication* AppInstance() { return s_instance.Get(); }

  void Native_Callback(const std::string& param);
  virtual void SuperOnAwake();
  virtual void SuperOnStart();
  virtual void ApplicationDidEnterBackground();
  virtual void ApplicationWillEnterForeground();
  virtual void OnApplicationStart() {}
  virtual void OnMoreGameEvent(MoreGameEvent e);

  bool canShowQuitMessage = true;
  Engine::Event<> onApplicationDidEnterBackground;
  Engine::Event<> onApplicationWillEnterForeground;
  Engine::Event<MoreGameEvent> onMoreGameEventCallback;

 protected:
  void Awake() override;
  void Start() override;
  void LateUpdate() override;

 private:
  static inline Engine::PerRun<Engine::Ref<QVApplication>> s_instance;
};
