#pragma once
// The Lua surface of the Lua host layer. Each class's glue sits beside it in
// "<Class>_lua.cpp"; the classes themselves include no Lua header.

namespace Engine::Lua {
class LuaEnv;
}

// Adds every binder below to Engine::Lua::LuaExports (again: it replaces them);
// the hosts then install them into each environment they make.
void RegisterLuaHostLua();

void BindLuaUpdaterLua(Engine::Lua::LuaEnv& env);                 // CS.LuaUpdater
void BindXLuaManagerLua(Engine::Lua::LuaEnv& env);                // CS.XLuaManager
void BindXLuaManagerMainLua(Engine::Lua::LuaEnv& env);            // CS.XLuaManagerMain
void BindInjectionLua(Engine::Lua::LuaEnv& env);                  // CS.Injection, CS.ValueType
void BindSceneInjectionsLua(Engine::Lua::LuaEnv& env);            // CS.SceneInjections
void BindLuaBehaviourBaseLua(Engine::Lua::LuaEnv& env);           // CS.LuaBehaviourBase
void BindLuaBehaviourLua(Engine::Lua::LuaEnv& env);               // CS.LuaBehaviour
void BindLuaBehaviourMainLua(Engine::Lua::LuaEnv& env);           // CS.LuaBehaviourMain
// CS.Engine.Promise, CS.Engine.ListPromise, CS.PromiseArbo
void BindPromiseArboLua(Engine::Lua::LuaEnv& env);
void BindPromiseExtensionsLua(Engine::Lua::LuaEnv& env);          // CS.PromiseExtensions (and the promise methods)
void BindLuaExtensionsLua(Engine::Lua::LuaEnv& env);              // CS.LuaExtensions
void BindArboEngineObjectExtentionLua(Engine::Lua::LuaEnv& env);  // CS.ArboEngineObjectExtention
void BindGameManagerLua(Engine::Lua::LuaEnv& env);                // CS.GameManager
void BindLaunchSceneScriptLua(Engine::Lua::LuaEnv& env);          // CS.LaunchSceneScript
void BindLoadingSceneScriptLua(Engine::Lua::LuaEnv& env);         // CS.LoadingSceneScript
