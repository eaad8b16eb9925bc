/*
 * Asks the channel class of the plug-in questions by action number and turns its optional text
 * answers into switches, a width and a language. Plug-in questions go through CallAction_RetStr,
 * and the yes-no ones also through CallAction_RetBool. A missing or unexpected answer becomes
 * false, 0 or the device's language. The more-games switch alone asks a slot that must be filled
 * first.
 */
#include "framework/helpers/QVChannelUtils.h"

#include <array>
#include <utility>

#include "engine/core/Application.h"
#include "engine/core/Format.h"
#include "engine/native/NativeBridge.h"

namespace TAVRO {
namespace {

const std::string kChannelClass = "com.tavro.jni.ChannelUtils";

// The channel's language words, compared exactly.
constexpr std::array<std::pair<const char*, Engine::SystemLanguage>, 2> kChannelLanguages = {{
    {"chinese", Engine::SystemLanguage::Chinese},
    {"english", Engine::SystemLanguage::English},
}};

// Folds the three Chinese values into one, since GetLanguageByChannel answers only Chinese or
// English.
bool IsChineseVariant(Engine::SystemLanguage language) {
  using enum Engine::SystemLanguage;
  return language == Chinese || language == ChineseSimplified || language == ChineseTraditional;
}

}  // namespace

std::optional<std::string> QVChannelUtils::CallAction_RetStr(int actiontype, const std::string& param) {
  return Engine::NativeBridge::CallStatic(kChannelClass, "android_call_action_return_string",
                                          {int64_t{actiontype}, param});
}

// An empty optional never equals "Y", so no answer reads as false, and so does a lower-case "y".
bool QVChannelUtils::CallAction_RetBool(int actiontype) { return CallAction_RetStr(actiontype, "") == "Y"; }

bool QVChannelUtils::IsAllowInfo() { return CallAction_RetBool(ACTION_RETURN_STR_IS_ALLOW_INFO); }
bool QVChannelUtils::IsAllowLikeUs() { return CallAction_RetBool(ACTION_RETURN_STR_IS_ALLOW_LIKEUS); }
bool QVChannelUtils::IsAllowContactUs() { return CallAction_RetBool(ACTION_RETURN_STR_IS_ALLOW_CONTACTUS); }
bool QVChannelUtils::IsAllowRateUs() { return CallAction_RetBool(ACTION_RETURN_STR_IS_ALLOW_RATEUS); }
bool QVChannelUtils::IsAllowReadBtn() { return CallAction_RetBool(ACTION_RETURN_STR_IS_ALLOW_READ_BTN); }
bool QVChannelUtils::IsAllowForParent() { return CallAction_RetBool(ACTION_RETURN_STR_IS_ALLOW_FORPARENT); }
bool QVChannelUtils::IsNotchScreen() { return CallAction_RetBool(ACTION_RETURN_STR_IS_NOTCHSCREEN); }

// The slot is tested first because calling an empty std::function throws.
bool QVChannelUtils::IsAllowMoreGame() { return MoreGameEnabledSlot && MoreGameEnabledSlot(); }

int QVChannelUtils::GetNotchWidth() {
  int width = 0;
  std::optional<std::string> answer = CallAction_RetStr(ACTION_RETURN_STR_GET_NOTCH_WIDTH, "");
  if (!answer || !Engine::Format::TryParseInt(*answer, width)) return 0;
  return width;
}

Engine::SystemLanguage QVChannelUtils::GetLanguageByChannel() {
  std::optional<std::string> answer = CallAction_RetStr(ACTION_RETURN_STR_GET_SYSTEM_LANGUAGE, "");
  // An unknown word, such as "Chinese" with a capital, leaves the loop and falls back on the
  // device's language, just as no answer does.
  if (answer)
    for (const auto& [word, language] : kChannelLanguages)
      if (*answer == word) return language;
  return IsChineseVariant(Engine::Application::systemLanguage()) ? Engine::SystemLanguage::Chinese
                                                                 : Engine::SystemLanguage::English;
}

}  // namespace TAVRO
