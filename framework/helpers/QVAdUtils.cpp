/*
 * Sends ad requests to the Java ad class: the named calls pick an action code and pass their
 * argument as text through CallAction_Void.
 */
#include "framework/helpers/QVAdUtils.h"

#include "engine/core/Format.h"
#include "engine/native/NativeBridge.h"

namespace TAVRO {
namespace {
const std::string kAdClass = "com.tavro.jni.AdUtils";
}  // namespace

void QVAdUtils::CallAction_Void(int actiontype, const std::string& param) {
  Engine::NativeBridge::CallStatic(kAdClass, "android_call_action_void", {int64_t{actiontype}, param});
}

void QVAdUtils::ShowChartboost(ChartboostLevel location) {
  // LEVEL_PICTURE, for example, is sent as the text "3".
  CallAction_Void(ACTION_VOID_SHOW_CHARTBOOST, Engine::Format::Int(static_cast<int>(location)));
}

void QVAdUtils::SetAdSwitch(const std::string& switchTag) { CallAction_Void(ACTION_VOID_SET_AD_SWITCH, switchTag); }

}  // namespace TAVRO
