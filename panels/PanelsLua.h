#pragma once
// The panels' Lua surface; each class's glue sits beside it in "<Class>_lua.cpp".

namespace Engine::Lua {
class LuaEnv;
}

// Adds every panels binder to Engine::Lua::LuaExports once.
void RegisterPanelsLua();

// CS.TAVRO.MODULE.EventTriggerListener: Get, Remove, SetCommonClick, the nine events, OnArboClick
void BindEventTriggerListenerLua(Engine::Lua::LuaEnv& env);
