// The UI from Lua: canvases, graphics, layout, the event system and the controls.
#include <string>

#include "engine/ui/CanvasScaler.h"
#include "engine/ui/controls/Button.h"
#include "engine/ui/controls/ScrollRect.h"
#include "engine/ui/controls/Slider.h"
#include "engine/ui/controls/Toggle.h"
#include "engine/ui/layout/HorizontalOrVerticalLayoutGroup.h"
#include "engine/ui/layout/LayoutElement.h"
#include "tests/support/LuaScratch.h"
#include "tests/support/UiFixture.h"

using namespace Engine;

namespace {

class UiLuaTest : public ArboTest::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    lua.Open("test");
    canvas = MakeCanvas("Canvas");
    lua.env->SetGlobal("canvas", canvas);
  }
  void TearDown() override {
    // Lua goes first, while the objects that its globals refer to still exist.
    lua.Close();
    UiFixture::TearDown();
  }
  Lua::LuaValue Run(const std::string& text) { return lua.Run(text); }
  ArboTest::LuaScratch lua;
  Canvas* canvas = nullptr;
};

// The handler is kept in the global count so that RemoveListener can be handed the very function
// value that AddListener got.
TEST_F(UiLuaTest, AButtonsOnClickTakesLuaFunctions) {
  auto* button = MakeTarget("Button", canvas, 100, 100, 100, 100)->AddComponent<Button>();
  lua.env->SetGlobal("button", button);
  Run(R"(
    clicks = 0
    count = function() clicks = clicks + 1 end
    button.onClick:AddListener(count)
  )");
  // The middle of the 100x100 button placed at (100, 100).
  Tap({150, 150});
  EXPECT_EQ(Run("return clicks").AsInt(), 1);
  // The press after the removal must not reach the handler, so clicks stays at 1.
  Run("button.onClick:RemoveListener(count); button.interactable = true; button:Press()");
  EXPECT_EQ(Run("return clicks").AsInt(), 1);
  Run("button.onClick:AddListener(count); button.onClick:Invoke()");
  EXPECT_EQ(Run("return clicks").AsInt(), 2);
  EXPECT_EQ(Run("return button.currentSelectionState == CS.Engine.UI.Selectable.SelectionState.Selected").AsBool(), true);
}

TEST_F(UiLuaTest, CanvasesGraphicsAndTheEventSystem) {
  GameObject* a = MakeTarget("A", canvas, 0, 0, 100, 100);
  lua.env->SetGlobal("graphic", a->GetComponent<Graphic>());
  Run(R"(
    canvas.sortingOrder = 3
    canvas.renderMode = CS.Engine.RenderMode.ScreenSpaceOverlay
    graphic.color = {r = 1, g = 0, b = 0}
    graphic.raycastTarget = true
  )");
  EXPECT_EQ(canvas->sortingOrder, 3);
  EXPECT_TRUE(a->GetComponent<Graphic>()->IsVerticesDirty());
  // The table had no a, so alpha falls back to 1.
  EXPECT_EQ(a->GetComponent<Graphic>()->color, (Color{1, 0, 0, 1}));
  EXPECT_TRUE(Run("return rawequal(graphic.canvas, canvas) and canvas.isRootCanvas").AsBool());
  // The canvases are updated by hand since no frame has run in this test yet. Locals end with the
  // chunk, so the name and the number of hits are left in globals for the later Run calls. hits is
  // 1-based, and (50, 50) lies inside A.
  Run(R"(
    CS.Engine.Canvas.ForceUpdateCanvases()
    local es = CS.Engine.EventSystems.EventSystem.current
    local data = CS.Engine.EventSystems.PointerEventData(es)
    data.position = CS.Engine.Vector2(50, 50)
    local hits = es:RaycastAll(data)
    hitName = hits[1].gameObject.name
    hitCount = #hits
  )");
  EXPECT_EQ(Run("return hitName").AsString(), "A");
  EXPECT_EQ(Run("return hitCount").AsInt(), 1);
  // The injected move needs a frame to be processed before Lua can ask what the pointer is over.
  Input::InjectMouseMove({50, 50});
  Step();
  EXPECT_TRUE(Run("return CS.Engine.EventSystems.EventSystem.current:IsPointerOverGameObject()").AsBool());
}

TEST_F(UiLuaTest, LayoutFieldsSetFromLuaRebuildTheLayout) {
  RectTransform* rt = MakeRect("Row", canvas->gameObject(), 0, 0, 400, 100);
  auto* group = rt->gameObject()->AddComponent<HorizontalLayoutGroup>();
  RectTransform* a = MakeRect("A", rt->gameObject(), 0, 0, 0, 0);
  RectTransform* b = MakeRect("B", rt->gameObject(), 0, 0, 0, 0);
  a->gameObject()->AddComponent<LayoutElement>();
  lua.env->SetGlobal("group", group);
  lua.env->SetGlobal("element", a->GetComponent<LayoutElement>());
  // Expansion is turned off so that A keeps its preferred width instead of taking a share of the
  // spare room in the row's 400.
  Run(R"(
    group.childForceExpandWidth = false
    group.spacing = 10
    group.padding = CS.Engine.RectOffset(5, 0, 0, 0)
    group.childAlignment = CS.Engine.TextAnchor.UpperLeft
    element.preferredWidth = 80
  )");
  Step();
  EXPECT_EQ(group->padding.left, 5);
  // B starts after the left padding, A's width and the spacing: 5 + 80 + 10 = 95.
  EXPECT_NEAR(b->GetComponent<RectTransform>()->anchoredPosition.x, 5 + 80 + 10, 1e-3f);
  // Only the child element changes this time, yet the parent group has to lay out again: 5 + 50 +
  // 10 = 65.
  Run("element.preferredWidth = 50");
  Step();
  EXPECT_NEAR(b->anchoredPosition.x, 5 + 50 + 10, 1e-3f);
}

TEST_F(UiLuaTest, TogglesSlidersAndScrollViews) {
  auto* toggle = MakeTarget("Toggle", canvas, 0, 0, 100, 100)->AddComponent<Toggle>();
  auto* slider = MakeTarget("Slider", canvas, 200, 0, 100, 20)->AddComponent<Slider>();
  auto* scroll = MakeTarget("Scroll", canvas, 400, 0, 100, 100)->AddComponent<ScrollRect>();
  lua.env->SetGlobal("toggle", toggle);
  lua.env->SetGlobal("slider", slider);
  lua.env->SetGlobal("scroll", scroll);
  // The limit and the rounding are set before the value, so 3.6 is stored as 4. The table seen
  // records the events of both controls in the order they come.
  Run(R"(
    seen = {}
    toggle.onValueChanged:AddListener(function(on) seen[#seen + 1] = tostring(on) end)
    slider.onValueChanged:AddListener(function(v) seen[#seen + 1] = tostring(v) end)
    toggle.isOn = false
    slider.maxValue = 10
    slider.wholeNumbers = true
    slider.value = 3.6
    scroll.movementType = CS.Engine.UI.ScrollRect.MovementType.Clamped
  )");
  EXPECT_FALSE(toggle->isOn());
  EXPECT_EQ(slider->value(), 4);
  EXPECT_EQ(scroll->movementType, ScrollRect::MovementType::Clamped);
  // Just two entries: changing maxValue and wholeNumbers raised no event, and the slider reports
  // the rounded value, as a float.
  EXPECT_EQ(Run("return table.concat(seen, ' ')").AsString(), "false 4.0");
}

}  // namespace
