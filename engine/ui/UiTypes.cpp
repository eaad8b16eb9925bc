/*
 * Calls the StaticType function of each listed UI component once, so that their type descriptions
 * exist before anything looks them up by name.
 */
#include "engine/ui/UiTypes.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/controls/Button.h"
#include "engine/ui/controls/ScrollRect.h"
#include "engine/ui/controls/Slider.h"
#include "engine/ui/controls/Toggle.h"
#include "engine/ui/controls/ToggleGroup.h"
#include "engine/ui/events/EventSystem.h"
#include "engine/ui/events/GraphicRaycaster.h"
#include "engine/ui/layout/ContentSizeFitter.h"
#include "engine/ui/layout/GridLayoutGroup.h"
#include "engine/ui/layout/HorizontalOrVerticalLayoutGroup.h"
#include "engine/ui/layout/LayoutElement.h"

namespace Engine {

// The StaticType functions build their description in a function-local static, as RectTransform
// and Text do, so a second call to this function finds them built and adds nothing.
void RegisterUiTypes() {
  // The table holds functions, not descriptions: listing a type builds nothing until the loop
  // calls it. A component left out would be described only when other code first asks for its
  // StaticType.
  static const TypeInfo& (*const kTypes[])() = {
      &RectTransform::StaticType,        &Canvas::StaticType,
      &CanvasScaler::StaticType,         &CanvasGroup::StaticType,
      &Graphic::StaticType,              &RectMask2D::StaticType,
      &Mask::StaticType,                 &LayoutElement::StaticType,
      &HorizontalLayoutGroup::StaticType, &VerticalLayoutGroup::StaticType,
      &GridLayoutGroup::StaticType,      &ContentSizeFitter::StaticType,
      &EventSystem::StaticType,          &GraphicRaycaster::StaticType,
      &Selectable::StaticType,           &Button::StaticType,
      &Toggle::StaticType,               &ToggleGroup::StaticType,
      &Slider::StaticType,               &ScrollRect::StaticType,
      &Image::StaticType,                &RawImage::StaticType,
      &Text::StaticType,
  };
  // The returned reference is dropped, since the call itself does the work.
  for (auto type : kTypes) type();
}

}  // namespace Engine
