#pragma once
// The running sub-game's Lua host: the sub-game's scripts, rebuilt when another
// sub-game starts.
#include <optional>
#include <string>

#include "engine/routine/Routine.h"
#include "luahost/XLuaBaseManager.h"

class XLuaManager : public XLuaBaseManager<XLuaManager> {
  ARBO_TYPE(XLuaManager, Engine::MonoBehaviour)
 public:
  // Routine: when the loading facade's game folder is not the one the
  // environment was built for, disposes it, waits until the sub-game's content
  // launch is over (ready or failed) and builds it again; then one frame passes.
  Engine::Routine RestartGame();
  // Forgets the game folder, so that the next RestartGame rebuilds even for the
  // same game; the environment keeps running until then.
  void QuitGame();

  // The script of module `filepath` (dots as folders): the sub-game's content at
  // gamePathFolder() + "<path>.lua.txt", then the built-in "LuaScripts/<path>.lua",
  // then "<path>.lua.txt" as sub-game content. filepath is left as "<path>.lua.txt".
  static std::optional<std::string> CustomLoader(std::string& filepath);

 protected:
  // First takes the facade's game folder (the settings asset's GameName when
  // none is set), then the base Init.
  void Init() override;
  Engine::Lua::LuaEnv::Loader GetCustomLoader() override;
};

extern template class XLuaBaseManager<XLuaManager>;
