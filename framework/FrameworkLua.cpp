/*
 * Pairs each class name that scripts use with the function that binds it, and hands the pairs to
 * the shared export list in table order. No Lua environment is touched here; the binders receive
 * one only when they are called later.
 */
#include "framework/FrameworkLua.h"

#include "engine/lua/LuaExports.h"

void RegisterFrameworkLua() {
  using Binder = void (*)(Engine::Lua::LuaEnv&);
  static constexpr struct {
    const char* name;
    Binder bind;
  } kBinders[] = {
      {"QVUtils", &BindQVUtilsLua},
      {"QVApplication", &BindQVApplicationLua},
      {"SettingReader", &BindSettingReaderLua},
      {"CoroutineManager", &BindCoroutineManagerLua},
      {"HollinMain.Extensions", &BindExtensionsLua},
      {"TAVRO.QVChannelUtils", &BindQVChannelUtilsLua},
      {"TAVRO.QVAdUtils", &BindQVAdUtilsLua},
      {"I18N", &BindI18NLua},
      {"LocalizeUtil", &BindLocalizeUtilLua},
      {"QVSound2D", &BindQVSound2DLua},
      {"ConsoleLogWindow", &BindConsoleLogWindowLua},
      {"DynamicAssetManager", &BindDynamicAssetManagerLua},
      {"DynamicAssetData", &BindDynamicAssetDataLua},
      {"DynamicAsset", &BindDynamicAssetLua},
      {"TAVRO.AnimationCurveAsset", &BindAnimationCurveAssetLua},
  };
  // The names are string literals and the binders free functions, so both pointers stay valid
  // after this call returns.
  for (const auto& b : kBinders) Engine::Lua::LuaExports::Add(b.name, b.bind);
}
