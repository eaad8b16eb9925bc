#pragma once
// The framework's Lua surface: the classes container and sub-game scripts
// reach under CS. Each class's glue sits beside it in "<Class>_lua.cpp"; the
// classes themselves include no Lua header.

namespace Engine::Lua {
class LuaEnv;
}

// Adds every framework binder to Engine::Lua::LuaExports once; the Lua hosts
// then install them into each environment they make.
void RegisterFrameworkLua();

void BindQVUtilsLua(Engine::Lua::LuaEnv& env);           // CS.QVUtils, CS.TGFramework.BetterListString
void BindQVApplicationLua(Engine::Lua::LuaEnv& env);     // CS.QVApplication
void BindSettingReaderLua(Engine::Lua::LuaEnv& env);     // CS.SettingReader, CS.SettingAsset, CS.keyValuePair
void BindCoroutineManagerLua(Engine::Lua::LuaEnv& env);  // CS.CoroutineManager
void BindExtensionsLua(Engine::Lua::LuaEnv& env);        // CS.HollinMain.Extensions
void BindQVChannelUtilsLua(Engine::Lua::LuaEnv& env);    // CS.TAVRO.QVChannelUtils
void BindQVAdUtilsLua(Engine::Lua::LuaEnv& env);         // CS.TAVRO.QVAdUtils
void BindI18NLua(Engine::Lua::LuaEnv& env);              // CS.I18N, CS.WordPair
void BindLocalizeUtilLua(Engine::Lua::LuaEnv& env);      // CS.LocalizeUtil
void BindQVSound2DLua(Engine::Lua::LuaEnv& env);         // CS.QVSound2D, CS.QVSound2D.PlayingEffectInfo
void BindConsoleLogWindowLua(Engine::Lua::LuaEnv& env);  // CS.ConsoleLogWindow
void BindDynamicAssetManagerLua(Engine::Lua::LuaEnv& env);  // CS.DynamicAssetManager, CS.DynamicAssetManager.TextureInfo
void BindDynamicAssetDataLua(Engine::Lua::LuaEnv& env);     // CS.DynamicAssetData, CS.SpriteInfo, CS.TrimInfo
void BindDynamicAssetLua(Engine::Lua::LuaEnv& env);         // CS.DynamicAsset, CS.SetTextureScript
void BindAnimationCurveAssetLua(Engine::Lua::LuaEnv& env);  // CS.TAVRO.AnimationCurveAsset
