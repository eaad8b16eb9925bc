// The relay from Lua: Get, its events with (go, eventData), SetCommonClick, OnArboClick.
#include <string>

#include "panels/PanelsLua.h"
#include "panels/PanelsTypes.h"
#include "panels/widgets/EventTriggerListener.h"
#include "tests/support/LuaScratch.h"
#include "tests/support/UiFixture.h"

using namespace Engine;
using TAVRO::MODULE::EventTriggerListener;

namespace {

// Gives scripts one button as the globals "button" and "graphic". It spans x 100 to 300 and y 100
// to 200, so the taps at (150, 150) land on it.
class EventTriggerListenerLuaTest : public ArboTest::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    RegisterPanelsTypes();
    RegisterPanelsLua();
    lua.Open("test");
    canvas = MakeCanvas("Canvas");
    button = MakeTarget("Button", canvas, 100, 100, 200, 100);
    lua.env->SetGlobal("button", button);
    lua.env->SetGlobal("graphic", button->GetComponent<Graphic>());
  }
  void TearDown() override {
    // The environment closes first, while the engine and the objects its globals refer to still
    // exist.
    lua.Close();
    UiFixture::TearDown();
  }
  std::string Text(const std::string& chunk) { return lua.Run(chunk).AsString(); }
  ArboTest::LuaScratch lua;
  Canvas* canvas = nullptr;
  GameObject* button = nullptr;
};

TEST_F(EventTriggerListenerLuaTest, EventsReachLuaFunctionsWithTheRelaysObjectAndTheData) {
  // The names heard and sameRelay are globals on purpose: later chunks read them, and a local
  // would end with its chunk.
  lua.Run(R"(
    local Listener = CS.TAVRO.MODULE.EventTriggerListener
    heard = {}
    local relay = Listener.Get(button)
    sameRelay = rawequal(relay, Listener.Get(button))
    local function note(what) return function(go, data) heard[#heard + 1] = what .. " " .. go.name .. " " .. data.pointerId end end
    relay:OnDown("+", note("down"))
    relay:OnUp("+", note("up"))
    relay:OnClick("+", note("click"))
    relay.OnArboClick:AddListener(function() heard[#heard + 1] = "arbo" end)
  )");
  EXPECT_TRUE(lua.Run("return sameRelay").AsBool());
  Tap({150, 150});
  // The release raises up before click, and OnArboClick comes last. Its listener takes no
  // arguments, so its entry has no object name or pointer number.
  EXPECT_EQ(Text("return table.concat(heard, ', ')"), "down Button 0, up Button 0, click Button 0, arbo");
}

TEST_F(EventTriggerListenerLuaTest, SetCommonClickReplacesAndListenersGoWithTheSameFunction) {
  // The arbo function is added twice and removed once, and the tap must then run it once: a
  // removal takes off a single registration, found by the function itself.
  lua.Run(R"(
    local relay = CS.TAVRO.MODULE.EventTriggerListener.Get(button)
    heard = {}
    relay:OnDown("+", function() heard[#heard + 1] = "old down" end)
    relay:SetCommonClick(function(go, data) heard[#heard + 1] = "press at " .. data.position.x end,
                         function(go) heard[#heard + 1] = "release " .. go.name end)
    arbo = function() heard[#heard + 1] = "arbo" end
    relay.OnArboClick:AddListener(arbo)
    relay.OnArboClick:AddListener(arbo)
    relay.OnArboClick:RemoveListener(arbo)
  )");
  Tap({150, 150});
  // The old down handler is gone because SetCommonClick replaces the list. The position is a
  // float, which Lua prints as 150.0.
  EXPECT_EQ(Text("return table.concat(heard, ', ')"), "press at 150.0, release Button, arbo");
  lua.Run(R"(
    heard = {}
    local relay = CS.TAVRO.MODULE.EventTriggerListener.Get(button)
    relay.OnArboClick:RemoveAllListeners()
    relay:SetCommonClick(nil, nil)
  )");
  // Passing nil for both handlers leaves the press and release lists empty, so with the click
  // listeners removed as well this tap must add nothing.
  Tap({150, 150});
  EXPECT_EQ(Text("return tostring(#heard)"), "0");
}

TEST_F(EventTriggerListenerLuaTest, AHandlersLuaErrorIsLoggedAndTheOthersStillRun) {
  // One handler fails in the press and one in the click. The release handler and the second click
  // listener must still run, so an error may end only the handler that raised it.
  lua.Run(R"(
    local relay = CS.TAVRO.MODULE.EventTriggerListener.Get(button)
    heard = {}
    relay:SetCommonClick(function() error("broken press") end, function() heard[#heard + 1] = "up" end)
    relay.OnArboClick:AddListener(function() error("broken arbo") end)
    relay.OnArboClick:AddListener(function() heard[#heard + 1] = "arbo" end)
  )");
  Tap({150, 150});
  EXPECT_EQ(Text("return table.concat(heard, ', ')"), "up, arbo");
  // The log prefix names the event the function was attached to. For a press handler given to
  // SetCommonClick that is OnDown, as the handler goes into that list.
  EXPECT_TRUE(LogContains("TAVRO.MODULE.EventTriggerListener.OnDown: "));
  EXPECT_TRUE(LogContains("broken press"));
  EXPECT_TRUE(LogContains("Engine.Events.SerialisedEvent.AddListener: "));
  EXPECT_TRUE(LogContains("broken arbo"));
}

TEST_F(EventTriggerListenerLuaTest, RemoveTakesAnObjectOrAGraphic) {
  lua.Run(R"(
    local Listener = CS.TAVRO.MODULE.EventTriggerListener
    Listener.Get(button)
    Listener.Remove(graphic)
  )");
  // The relay is looked for only after a frame has run, so the test doesn't demand that it vanish
  // within the call.
  Step();
  EXPECT_EQ(button->GetComponent<EventTriggerListener>(), nullptr);
  // The second round takes the overload for objects. It also shows that Get can make a relay again
  // after one was removed.
  lua.Run("CS.TAVRO.MODULE.EventTriggerListener.Get(button); CS.TAVRO.MODULE.EventTriggerListener.Remove(button)");
  Step();
  EXPECT_EQ(button->GetComponent<EventTriggerListener>(), nullptr);
}

}  // namespace
