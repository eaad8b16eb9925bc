#pragma once
// The promotion UI's two jobs: on "GOOGLE_PLAY", keeping big more-games buttons off
// the screen while a native banner or an interstitial shows; and opening the app's
// own interstitial, announced with the native interstitial's messages.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/PerRun.h"
#include "framework/helpers/QVAdUtils.h"
#include "promotion/DisplayModel.h"

namespace MoreGame {

class PromoteUIManager {
 public:
  // Seams the promotion UI fills: the objects of the big more-games buttons fully
  // visible from the main camera; and feeding an interstitial panel its data (false:
  // the panel could not take it). Unset: no buttons, and no panel can be fed.
  static inline std::function<std::vector<Engine::GameObject*>()> GetAllVisibleBigMoreGameSlot;
  static inline std::function<bool(Engine::GameObject* panel, bool isVideo, const DisplayInterstitialModel& model)>
      SetDataSlot;

  static inline Engine::PerRun<Engine::Ref<Engine::GameObject>> instertitialObject;
  static inline Engine::PerRun<bool> isBannerShow{false};
  static inline Engine::PerRun<bool> isInterstitialShow{false};
  static inline Engine::PerRun<bool> isMoreGameShow{false};
  static inline Engine::PerRun<std::vector<Engine::Ref<Engine::GameObject>>> moregameScripts;
  static inline Engine::PerRun<std::vector<Engine::Ref<Engine::GameObject>>> closedScripts;
  static inline Engine::PerRun<int> showCount{0};

  // On "GOOGLE_PLAY" only: one handler on each of the six native events.
  static void InitCallback();
  static bool isMoreGameCanShow();
  // A draw of 0 in 0..3 tries the own interstitial first; else, or when it does not
  // open, the native interstitial of that level.
  static void ShowAds(TAVRO::QVAdUtils::ChartboostLevel location);
  static bool ShowInterstitial();
  // "InterstitialPanel{Vid|Pic}_{L|P}"
  static std::string TemplateName(bool isVideo);
  // Recounts what shows and hides or shows the big buttons.
  static void Check();
  // A native interstitial reply from "crosspromote" with that action.
  static void PostNative(int action);
};

}  // namespace MoreGame
