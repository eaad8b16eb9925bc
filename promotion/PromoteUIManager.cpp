/*
 * Keeps count of the promotion displays on the screen and opens the app's own interstitial.
 * InitCallback ties native events to flags; each event sets its flag and runs Check, which
 * recounts and hides or reopens the big buttons through per-run lists. ShowAds chooses between the
 * own interstitial and Chartboost, and ShowInterstitial loads, feeds and announces a panel.
 * Without InitCallback nothing here calls Check, so the count stays as it was.
 */
#include "promotion/PromoteUIManager.h"

#include <exception>

#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Instantiate.h"
#include "engine/assets/Resources.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "framework/helpers/QVUtils.h"
#include "promotion/PromoteManager.h"

namespace MoreGame {
namespace {

using Engine::Log;

// One row ties a native event to the flag it sets and the value it sets it to.
struct Handler {
  Engine::PerRun<Engine::Event<>>* event;
  const char* line;
  Engine::PerRun<bool>* flag;
  bool value;
};

const Handler kHandlers[] = {
    {&QVUtils::OnBannerShow, "PROMOTE: OnBannerShow", &PromoteUIManager::isBannerShow, true},
    {&QVUtils::OnBannerHide, "PROMOTE: OnBannerHide", &PromoteUIManager::isBannerShow, false},
    {&QVUtils::OnInterstitialStart, "PROMOTE: OnInterstitialStart", &PromoteUIManager::isInterstitialShow, true},
    {&QVUtils::OnInterstitialStop, "PROMOTE: OnInterstitialStop", &PromoteUIManager::isInterstitialShow, false},
    {&QVUtils::OnMoreGameShow, "PROMOTE: OnMoreGameShow", &PromoteUIManager::isMoreGameShow, true},
    {&QVUtils::OnMoreGameHide, "PROMOTE: OnMoreGameHide", &PromoteUIManager::isMoreGameShow, false},
};

}  // namespace

void PromoteUIManager::InitCallback() {
  if (QVUtils::GetChannelName() != "GOOGLE_PLAY") return;
  for (const Handler& h : kHandlers) {
    // Capturing the row by reference is sound because kHandlers has static storage and outlives
    // every handler.
    h.event->Value().Add([&h] {
      Log::Info(h.line);
      *h.flag = h.value;
      Check();
    });
  }
}

void PromoteUIManager::Check() {
  std::vector<Engine::GameObject*> visible;
  if (GetAllVisibleBigMoreGameSlot) visible = GetAllVisibleBigMoreGameSlot();
  std::vector<Engine::Ref<Engine::GameObject>>& found = moregameScripts.Value();
  found.clear();
  for (Engine::GameObject* go : visible)
    if (go) found.emplace_back(go);
  // The flag follows what is visible now, so a value just set by the more-games events lasts only
  // until this line.
  isMoreGameShow = !found.empty();
  showCount = (isMoreGameShow ? 1 : 0) + (isBannerShow ? 1 : 0) + (isInterstitialShow ? 1 : 0);
  Log::Info("PROMOTE: showing count = " + Engine::Format::Int(showCount));
  std::vector<Engine::Ref<Engine::GameObject>>& closed = closedScripts.Value();
  if (showCount > 1) {
    // A banner (1) and a visible button (1) make 2, so the button is hidden and remembered. At the
    // next Check the button is no longer visible and the count is 1, which takes neither branch:
    // it stays hidden until the banner goes too and the count is 0.
    for (const auto& button : found) {
      Engine::GameObject* go = button.Get();
      if (!go) continue;
      Log::Info("PROMOTE: close " + go->GetName());
      go->SetActive(false);
      closed.push_back(button);
    }
  } else if (showCount <= 0 && !closed.empty()) {
    for (const auto& button : closed) {
      Engine::GameObject* go = button.Get();
      if (!go) continue;
      Log::Info("PROMOTE: open " + go->GetName());
      go->SetActive(true);
    }
    // Forgetting the reopened buttons keeps a later Check from activating them again.
    closed.clear();
  }
}

bool PromoteUIManager::isMoreGameCanShow() {
  PromoteManager* service = PromoteManager::Instance();
  const bool enabled = service && service->isMoreGameEnabled();
  if (QVUtils::GetChannelName() == "GOOGLE_PLAY") return enabled && showCount <= 0;
  return enabled;
}

void PromoteUIManager::ShowAds(TAVRO::QVAdUtils::ChartboostLevel location) {
  // The upper bound is excluded, so the own interstitial gets one draw in four.
  const int draw = Engine::Random::Range(0, 4);
  if (draw != 0 || !ShowInterstitial()) TAVRO::QVAdUtils::ShowChartboost(location);
}

std::string PromoteUIManager::TemplateName(bool isVideo) {
  return std::string("InterstitialPanel") + (isVideo ? "Vid" : "Pic") + "_" +
         (Engine::Screen::width() > Engine::Screen::height() ? "L" : "P");
}

// The action ends the message: 119 gives "0#$#crosspromote#$#119".
void PromoteUIManager::PostNative(int action) {
  QVUtils::Native_Callback("0#$#crosspromote#$#" + Engine::Format::Int(action));
}

bool PromoteUIManager::ShowInterstitial() {
  // A panel already held refuses a second one, and ShowAds then falls back to Chartboost.
  if (instertitialObject.Value()) return false;
  PromoteManager* service = PromoteManager::Instance();
  if (!service) return false;
  if (!service->isInterstitialReady()) {
    Log::Info("INTERSTITIAL: failed to show interstitial <--- Not data or cached ready");
    return false;
  }
  const bool isVideo = service->isIntertitialVideo();
  const std::string name = TemplateName(isVideo);
  auto source = Engine::Resources::Load<Engine::GameObjectTemplate>(name);
  if (!source) {
    Log::Error("PROMOTE: the interstitial template " + name + " is missing");
    return false;
  }
  Engine::GameObject* panel = Engine::Instantiate(*source);
  if (!panel) {
    Log::Error("PROMOTE: the interstitial template " + name + " made no object");
    return false;
  }
  Engine::DontDestroyOnLoad(panel);
  // Stays false without a model, without SetDataSlot, when the slot refuses or when it throws;
  // each of these ends in the panel's removal below.
  bool fed = false;
  if (std::shared_ptr<DisplayInterstitialModel> model = service->GetInterstitialDisplayModel(); model && SetDataSlot) {
    try {
      fed = SetDataSlot(panel, isVideo, *model);
    } catch (const std::exception& e) {
      Log::Error("PROMOTE: the interstitial panel " + name + " failed: " + e.what());
    }
  }
  if (!fed) {
    // The current interstitial stays for the next try; nothing was announced.
    Engine::Destroy(panel);
    Log::Error("PROMOTE: the interstitial panel " + name + " could not be fed; it is removed");
    return false;
  }
  // From here the panel counts as open: it is held first, then announced, and only then is the
  // service's current interstitial given up. Every failure returns before this point and leaves
  // that interstitial in place.
  instertitialObject = Engine::Ref<Engine::GameObject>(panel);
  PostNative(119);
  service->SetCurrentInterstitial(nullptr);
  return true;
}

}  // namespace MoreGame
