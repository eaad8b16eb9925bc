#pragma once

// Registers the component types of the Lua host layer, which templates and
// scenes may name.
void RegisterLuaHostTypes();
