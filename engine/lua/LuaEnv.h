#pragma once
// LuaEnv (engine/lua/LuaEnvLight.h) with the conversions between C++ and Lua
// values: for the code that reads, writes or calls with C++ values (bindings,
// GetGlobal<T>, LuaTable::Get<T>, LuaFunction::Invoke).
#include <lua.hpp>

#include "engine/lua/LuaCall.h"
#include "engine/lua/LuaEnvCore.h"
#include "engine/lua/LuaEnvLight.h"
#include "engine/lua/LuaError.h"
#include "engine/lua/LuaStack.h"
#include "engine/lua/LuaValue.h"
