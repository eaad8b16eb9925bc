/*
 * Opens the UI layout system to Lua: padding, layout groups, per-element settings, size fitting,
 * rebuild requests and size queries. Classes with serialised settings go through DirtyFields with
 * a named binder, and their remaining members are chained on after it. LayoutRebuilder and
 * LayoutUtility are bound as sets of static functions that take the RectTransform to work on.
 * Bases are bound before the groups that derive from them.
 */
#include <optional>

#include "engine/lua/LuaEnum.h"
#include "engine/lua/exports/UiExports.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/layout/ContentSizeFitter.h"
#include "engine/ui/layout/GridLayoutGroup.h"
#include "engine/ui/layout/HorizontalOrVerticalLayoutGroup.h"
#include "engine/ui/layout/LayoutElement.h"
#include "engine/ui/layout/LayoutRebuilder.h"
#include "engine/ui/layout/LayoutUtility.h"

namespace Engine::Lua {

void BindLayoutLua(LuaEnv& env) {
  BindEnum<TextAnchor>(env, "Engine.TextAnchor");
  // The arguments run left, right, top, bottom, and a missing one counts as 0: RectOffset(4, 6)
  // gives left 4, right 6, top 0 and bottom 0. horizontal and vertical are computed by calls and
  // have no setter.
  ClassBinder<RectOffset>(env, "Engine.RectOffset")
      .Constructor([](std::optional<int> left, std::optional<int> right, std::optional<int> top, std::optional<int> bottom) {
        return RectOffset{left.value_or(0), right.value_or(0), top.value_or(0), bottom.value_or(0)};
      })
      .Field("left", &RectOffset::left)
      .Field("right", &RectOffset::right)
      .Field("top", &RectOffset::top)
      .Field("bottom", &RectOffset::bottom)
      .Property("horizontal", &RectOffset::horizontal)
      .Property("vertical", &RectOffset::vertical);

  // The six size values have getters alone, so a script influences them through the group's
  // settings. SetDirty is there for changes that bypass those settings.
  ClassBinder<LayoutGroup> group(env, "Engine.UI.LayoutGroup");
  DirtyFields(group);
  group.Method("SetDirty", &LayoutGroup::SetDirty)
      .Property("minWidth", &LayoutGroup::minWidth)
      .Property("preferredWidth", &LayoutGroup::preferredWidth)
      .Property("flexibleWidth", &LayoutGroup::flexibleWidth)
      .Property("minHeight", &LayoutGroup::minHeight)
      .Property("preferredHeight", &LayoutGroup::preferredHeight)
      .Property("flexibleHeight", &LayoutGroup::flexibleHeight);
  // The settings shared by rows and columns are bound once on this base.
  ClassBinder<HorizontalOrVerticalLayoutGroup> line(env, "Engine.UI.HorizontalOrVerticalLayoutGroup");
  DirtyFields(line);
  // The two directions add no entries of their own here.
  ClassBinder<HorizontalLayoutGroup>(env, "Engine.UI.HorizontalLayoutGroup");
  ClassBinder<VerticalLayoutGroup>(env, "Engine.UI.VerticalLayoutGroup");
  // The grid's enums are nested under its own class, so scripts reach them as
  // GridLayoutGroup.Corner, GridLayoutGroup.Axis and GridLayoutGroup.Constraint.
  ClassBinder<GridLayoutGroup> grid(env, "Engine.UI.GridLayoutGroup");
  DirtyFields(grid);
  grid.Enum<GridLayoutGroup::Corner>("Corner")
      .Enum<GridLayoutGroup::Axis>("Axis")
      .Enum<GridLayoutGroup::Constraint>("Constraint");
  ClassBinder<LayoutElement> element(env, "Engine.UI.LayoutElement");
  DirtyFields(element);
  element.Method("SetDirty", &LayoutElement::SetDirty);
  ClassBinder<ContentSizeFitter> fitter(env, "Engine.UI.ContentSizeFitter");
  DirtyFields(fitter);
  fitter.Enum<ContentSizeFitter::FitMode>("FitMode").Method("SetDirty", &ContentSizeFitter::SetDirty);

  // MarkLayoutForRebuild and ForceRebuildLayoutImmediate are separate requests: the first marks
  // the rect, the second rebuilds before it returns.
  ClassBinder<LayoutRebuilder>(env, "Engine.UI.LayoutRebuilder")
      .Function("MarkLayoutForRebuild", [](RectTransform* rect) { LayoutRebuilder::MarkLayoutForRebuild(rect); })
      .Function("ForceRebuildLayoutImmediate", [](RectTransform* rect) { LayoutRebuilder::ForceRebuildLayoutImmediate(rect); });
  // The rect is taken as a const reference, so these queries read it without changing its
  // settings.
  ClassBinder<LayoutUtility>(env, "Engine.UI.LayoutUtility")
      .Function("GetMinWidth", [](const RectTransform& r) { return LayoutUtility::GetMinWidth(r); })
      .Function("GetPreferredWidth", [](const RectTransform& r) { return LayoutUtility::GetPreferredWidth(r); })
      .Function("GetFlexibleWidth", [](const RectTransform& r) { return LayoutUtility::GetFlexibleWidth(r); })
      .Function("GetMinHeight", [](const RectTransform& r) { return LayoutUtility::GetMinHeight(r); })
      .Function("GetPreferredHeight", [](const RectTransform& r) { return LayoutUtility::GetPreferredHeight(r); })
      .Function("GetFlexibleHeight", [](const RectTransform& r) { return LayoutUtility::GetFlexibleHeight(r); });
}

}  // namespace Engine::Lua
