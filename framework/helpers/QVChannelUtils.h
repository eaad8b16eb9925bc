#pragma once
// The channel class of the native plug-in: the distribution channel's feature
// switches, the notch, and the language the channel prescribes.
#include <functional>
#include <optional>
#include <string>

#include "engine/core/PerRun.h"
#include "engine/core/SystemLanguage.h"

namespace TAVRO {

class QVChannelUtils {
 public:
  static constexpr int ACTION_RETURN_STR_IS_ALLOW_INFO = 1101;
  static constexpr int ACTION_RETURN_STR_IS_ALLOW_LIKEUS = 1102;
  static constexpr int ACTION_RETURN_STR_IS_ALLOW_CONTACTUS = 1103;
  static constexpr int ACTION_RETURN_STR_IS_ALLOW_RATEUS = 1104;
  static constexpr int ACTION_RETURN_STR_IS_ALLOW_READ_BTN = 1106;
  static constexpr int ACTION_RETURN_STR_IS_ALLOW_MOREGAME = 1107;
  static constexpr int ACTION_RETURN_STR_IS_ALLOW_FORPARENT = 1108;
  static constexpr int ACTION_RETURN_STR_GET_SYSTEM_LANGUAGE = 1402;
  static constexpr int ACTION_RETURN_STR_IS_NOTCHSCREEN = 1501;
  static constexpr int ACTION_RETURN_STR_GET_NOTCH_WIDTH = 1502;

  // The promotion service's more-games answer, filled by the wiring once that
  // service exists; while empty the switch answers false.
  static inline Engine::PerRun<std::function<bool()>> MoreGameEnabledSlot;

  // The plug-in's answer unchanged; none when it gave none.
  static std::optional<std::string> CallAction_RetStr(int actiontype, const std::string& param);
  // True only for the answer "Y".
  static bool CallAction_RetBool(int actiontype);

  static bool IsAllowInfo();
  static bool IsAllowLikeUs();
  static bool IsAllowContactUs();
  static bool IsAllowRateUs();
  static bool IsAllowReadBtn();
  static bool IsAllowForParent();
  static bool IsNotchScreen();
  // Answered by the promotion service, never by the plug-in.
  static bool IsAllowMoreGame();
  // 0 unless the answer is a decimal int.
  static int GetNotchWidth();
  // Chinese or English: the channel's "chinese" or "english", else the device's language.
  static Engine::SystemLanguage GetLanguageByChannel();
};

}  // namespace TAVRO
