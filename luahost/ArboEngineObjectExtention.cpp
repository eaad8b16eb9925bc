#include "luahost/ArboEngineObjectExtention.h"

// A handle reads as none once its object is freed.
bool ArboEngineObjectExtention::IsNull(const Engine::Ref<Engine::Object>& object) { return !object; }
