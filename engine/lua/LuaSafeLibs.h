#pragma once
// The standard libraries as every environment gets them. Scripts come from
// content and the network, so what reaches past the app is taken out or held
// to the app's folders:
// - `os.execute`, `io.popen`, `package.loadlib` and the C module searchers are
//   absent;
// - `io.open`, `io.lines`, `io.input`, `io.output`, `os.remove`, `os.rename`,
//   `loadfile`, `dofile` and the Lua file searcher of `require` act only where
//   `AppFolders::MayAccess` allows (the writable, cache and temporary folders;
//   the shipped data for reading). A refused call answers nil and a message, as
//   a failed open does; `dofile` raises it, as it raises a missing file;
// - `os.exit` asks the app to quit (at the end of the frame) and returns.
// The rest stays as Lua has it.
#include <lua.hpp>

namespace Engine::Lua {

void OpenSafeLibs(lua_State* L);

}  // namespace Engine::Lua
