/*
 * Lets Lua show or hide the log window, reach its parts and look at the waiting messages. Both
 * message lists are built anew at each read, so changing a returned list leaves the queue as it
 * was.
 */
#include "framework/debug/ConsoleLogWindow.h"

#include <string>
#include <vector>

#include "engine/lua/ClassBinder.h"
#include "framework/FrameworkLua.h"

void BindConsoleLogWindowLua(Engine::Lua::LuaEnv& env) {
  using W = ConsoleLogWindow;
  // Scripts should show and hide through SetVisible: the m_IsVisible flag by itself moves no panel
  // and starts no feed.
  Engine::Lua::ClassBinder<W>(env, "ConsoleLogWindow")
      // The pending messages as copies, oldest first; the kinds as the log's levels
      // (0 info, 1 warning, 2 error).
      .StaticProperty("m_logEntries",
                      [] { return std::vector<std::string>(W::m_logEntries.Value().begin(), W::m_logEntries.Value().end()); })
      .StaticProperty("m_logTypeEntries",
                      [] {
                        std::vector<int> kinds;
                        for (Engine::LogLevel l : W::m_logTypeEntries.Value()) kinds.push_back(static_cast<int>(l));
                        return kinds;
                      })
      .Field("contentGo", &W::contentGo)
      .Field("panelGo", &W::panelGo)
      .Field("clearBtn", &W::clearBtn)
      .Field("closeBtn", &W::closeBtn)
      .Field("currentLogText", &W::currentLogText)
      .Field("m_IsVisible", &W::m_IsVisible)
      .Method("SetVisible", &W::SetVisible);
}
