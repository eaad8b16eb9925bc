#include "engine/lua/LuaSafeLibs.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Runtime.h"
#include "engine/lua/LuaError.h"
#include "engine/storage/AppFolders.h"

static_assert(LUA_VERSION_NUM == 504, "the searcher layout and the library functions are those of Lua 5.4");

namespace Engine::Lua {
namespace {

using Access = AppFolders::Access;

// The library's own functions behind the checked ones. Kept in C++ only: an
// upvalue or a registry entry would hand them back to scripts through `debug`.
struct Originals {
  lua_CFunction open = nullptr, lines = nullptr, input = nullptr, output = nullptr;
  lua_CFunction remove = nullptr, rename = nullptr, loadfile = nullptr, dofile = nullptr;
  lua_CFunction searchpath = nullptr;
};
Originals gOriginals;
std::once_flag gFetched;

bool Allowed(const char* path, Access access) {
  try {
    return AppFolders::MayAccess(path, access);
  } catch (const std::exception&) {
    return false;
  }
}

std::string Refusal(const char* path, Access access) {
  const bool readOnly = access == Access::Write && Allowed(path, Access::Read);
  return std::string(path) + (readOnly ? ": the shipped data is read-only" : ": outside the app's folders");
}

// What a failed open answers: nil, "<path>: <why>", an error number.
int Refuse(lua_State* L, const char* path, Access access) {
  luaL_pushfail(L);
  const std::string why = Refusal(path, access);
  lua_pushlstring(L, why.data(), why.size());
  lua_pushinteger(L, EACCES);
  return 3;
}

Access ModeAccess(const char* mode) { return std::strpbrk(mode, "wa+") ? Access::Write : Access::Read; }

int Open(lua_State* L) {
  const char* path = luaL_checkstring(L, 1);
  const Access access = ModeAccess(luaL_optstring(L, 2, "r"));
  if (!Allowed(path, access)) return Refuse(L, path, access);
  return gOriginals.open(L);
}

// io.lines, io.input and io.output take a file name or leave the default file.
template <lua_CFunction Originals::*original, Access access>
int WithOptionalName(lua_State* L) {
  if (lua_type(L, 1) == LUA_TSTRING || lua_type(L, 1) == LUA_TNUMBER) {
    const char* path = lua_tostring(L, 1);
    if (!Allowed(path, access)) return Refuse(L, path, access);
  }
  return (gOriginals.*original)(L);
}

int Remove(lua_State* L) {
  const char* path = luaL_checkstring(L, 1);
  if (!Allowed(path, Access::Write)) return Refuse(L, path, Access::Write);
  return gOriginals.remove(L);
}

int Rename(lua_State* L) {
  const char* from = luaL_checkstring(L, 1);
  const char* to = luaL_checkstring(L, 2);
  for (const char* path : {from, to})
    if (!Allowed(path, Access::Write)) return Refuse(L, path, Access::Write);
  return gOriginals.rename(L);
}

// Without a name both read the standard input, which is no file of anyone's.
int LoadFile(lua_State* L) {
  if (lua_isnoneornil(L, 1)) return gOriginals.loadfile(L);
  const char* path = luaL_checkstring(L, 1);
  if (!Allowed(path, Access::Read)) {
    luaL_pushfail(L);
    const std::string why = Refusal(path, Access::Read);
    lua_pushlstring(L, why.data(), why.size());
    return 2;
  }
  return gOriginals.loadfile(L);
}

int DoFile(lua_State* L) {
  if (lua_isnoneornil(L, 1)) return gOriginals.dofile(L);
  const char* path = luaL_checkstring(L, 1);
  if (!Allowed(path, Access::Read)) {
    const std::string why = Refusal(path, Access::Read);
    lua_pushlstring(L, why.data(), why.size());
    return lua_error(L);
  }
  return gOriginals.dofile(L);
}

// The app's quit: components get their quit hooks at the end of the frame, and
// the process is the runner's to end.
int Exit(lua_State* L) {
  int code = EXIT_SUCCESS;
  if (lua_isboolean(L, 1))
    code = lua_toboolean(L, 1) ? EXIT_SUCCESS : EXIT_FAILURE;
  else
    code = static_cast<int>(luaL_optinteger(L, 1, EXIT_SUCCESS));
  if (!Runtime::Exists()) return luaL_error(L, "os.exit: no app is running to quit");
  std::string failure;
  try {
    Application::Quit(code);
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (!failure.empty()) return luaL_error(L, "os.exit: %s", failure.c_str());
  return 0;
}

// require's file searcher: package.path as Lua searches it, and the file found
// must lie where loadfile may read. Upvalue 1 is the package table.
int SearchLuaFile(lua_State* L) {
  luaL_checkstring(L, 1);
  lua_settop(L, 1);
  lua_getfield(L, lua_upvalueindex(1), "path");
  if (!lua_isstring(L, 2)) return luaL_error(L, "'package.path' must be a string");
  lua_pushcfunction(L, gOriginals.searchpath);
  lua_pushvalue(L, 1);
  lua_pushvalue(L, 2);
  lua_call(L, 2, 2);  // file name, or nil and the list of files tried
  if (lua_isnil(L, 3)) return 1;
  const char* file = lua_tostring(L, 3);
  if (!Allowed(file, Access::Read)) {
    const std::string why = "no file '" + Refusal(file, Access::Read) + "'";
    lua_pushlstring(L, why.data(), why.size());
    return 1;
  }
  if (luaL_loadfilex(L, file, nullptr) != LUA_OK)
    return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", lua_tostring(L, 1), file,
                      lua_tostring(L, -1));
  lua_pushstring(L, file);
  return 2;
}

// One row per library member: fetched (original set), replaced (replacement
// set), or taken out (neither).
struct Member {
  const char* library;  // "_G" for the base functions
  const char* name;
  lua_CFunction Originals::*original;
  lua_CFunction replacement;
};
const Member kMembers[] = {
    {"io", "open", &Originals::open, &Open},
    {"io", "lines", &Originals::lines, &WithOptionalName<&Originals::lines, Access::Read>},
    {"io", "input", &Originals::input, &WithOptionalName<&Originals::input, Access::Read>},
    {"io", "output", &Originals::output, &WithOptionalName<&Originals::output, Access::Write>},
    {"io", "popen", nullptr, nullptr},
    {"os", "remove", &Originals::remove, &Remove},
    {"os", "rename", &Originals::rename, &Rename},
    {"os", "exit", nullptr, &Exit},
    {"os", "execute", nullptr, nullptr},
    {"_G", "loadfile", &Originals::loadfile, &LoadFile},
    {"_G", "dofile", &Originals::dofile, &DoFile},
    {"package", "searchpath", &Originals::searchpath, nullptr},
    {"package", "loadlib", nullptr, nullptr},
};

void PushLibrary(lua_State* L, const char* library) {
  if (std::strcmp(library, "_G") == 0)
    lua_pushglobaltable(L);
  else if (lua_getglobal(L, library) != LUA_TTABLE)
    luaL_error(L, "the standard library '%s' is missing", library);
}

// The originals are plain C functions without upvalues, so the checked ones
// can call them on their own stack.
void FetchOriginals(lua_State* L) {
  for (const Member& m : kMembers) {
    if (!m.original) continue;
    PushLibrary(L, m.library);
    lua_getfield(L, -1, m.name);
    lua_CFunction f = lua_tocfunction(L, -1);
    if (!f || lua_getupvalue(L, -1, 1) != nullptr) luaL_error(L, "%s.%s is not a plain C function", m.library, m.name);
    gOriginals.*m.original = f;
    lua_pop(L, 2);
  }
}

}  // namespace

void OpenSafeLibs(lua_State* L) {
  luaL_openlibs(L);
  std::call_once(gFetched, [L] { FetchOriginals(L); });
  for (const Member& m : kMembers) {
    if (m.original && !m.replacement) continue;
    PushLibrary(L, m.library);
    if (m.replacement)
      lua_pushcfunction(L, m.replacement);
    else
      lua_pushnil(L);
    lua_setfield(L, -2, m.name);
    lua_pop(L, 1);
  }
  // Searchers: package.preload's, then Lua files under the folder rule; the
  // two C searchers go.
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "searchers");
  lua_createtable(L, 2, 0);
  lua_rawgeti(L, -2, 1);
  lua_rawseti(L, -2, 1);
  lua_pushvalue(L, -3);
  lua_pushcclosure(L, &SearchLuaFile, 1);
  lua_rawseti(L, -2, 2);
  lua_setfield(L, -3, "searchers");
  lua_pop(L, 2);
}

}  // namespace Engine::Lua
