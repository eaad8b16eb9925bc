#pragma once
// The promotion layer's Lua surface; each class's glue sits beside it in "<Class>_lua.cpp".

namespace Engine::Lua {
class LuaEnv;
}

// Adds every promotion binder to Engine::Lua::LuaExports once.
void RegisterPromotionLua();

// CS.MoreGame.DisplayModel, DisplayInterstitialModel, InterstitialDataModel, MoreGameEntryData
void BindPromoteModelsLua(Engine::Lua::LuaEnv& env);
// CS.MoreGame.PromoteManager: its public members
void BindPromoteManagerLua(Engine::Lua::LuaEnv& env);
// CS.MoreGame.Report: ReportAd, Resend
void BindReportLua(Engine::Lua::LuaEnv& env);
// CS.MoreGame.PromoteUIManager: ShowAds, isMoreGameCanShow, ShowInterstitial, InitCallback
void BindPromoteUIManagerLua(Engine::Lua::LuaEnv& env);
// CS.MoreGame.C: the report words
void BindCLua(Engine::Lua::LuaEnv& env);
