/*
 * Keeps one mutex-guarded, process-wide list of named binder callbacks, filled by registration and
 * replayed from a copy into an environment after the engine's own exports.
 */
#include "engine/lua/LuaExports.h"

#include <mutex>
#include <utility>
#include <vector>

#include "engine/lua/exports/EngineExports.h"

namespace Engine::Lua {
namespace {
struct ExportList {
  std::mutex mutex;
  std::vector<std::pair<std::string, LuaExports::Binder>> binders;
};
ExportList& List() {
  static ExportList* list = new ExportList();  // outlives static destructors of callers
  return *list;
}
}  // namespace

void LuaExports::Add(const std::string& name, Binder binder) {
  ExportList& list = List();
  std::lock_guard<std::mutex> lock(list.mutex);
  for (auto& [n, b] : list.binders)
    if (n == name) {
      // Assigned in place, so a replaced binder keeps its original position in the install order.
      b = std::move(binder);
      return;
    }
  list.binders.emplace_back(name, std::move(binder));
}

bool LuaExports::Has(const std::string& name) {
  ExportList& list = List();
  std::lock_guard<std::mutex> lock(list.mutex);
  for (auto& entry : list.binders)
    if (entry.first == name) return true;
  return false;
}

void LuaExports::InstallAll(LuaEnv& env) {
  OpenEngineExports(env);
  std::vector<std::pair<std::string, Binder>> binders;
  {
    ExportList& list = List();
    std::lock_guard<std::mutex> lock(list.mutex);
    // Binders run on a copy after the lock is released: one that calls Add or Has would otherwise
    // deadlock on the mutex.
    binders = list.binders;
  }
  for (auto& [name, binder] : binders)
    if (binder) binder(env);
}

}  // namespace Engine::Lua
