#pragma once
#include <memory>
#include <vector>

#include "engine/ui/UIBehaviour.h"
#include "engine/ui/events/PointerInput.h"
#include "engine/ui/events/RaycastResult.h"

namespace Engine {

class BaseEventData;
class GameObject;
class PointerEventData;

// The pointer event system of a scene: in its Update it brings the canvases up
// to date (scalers, sizes, dirty layouts, every rectangle's place), then turns
// this frame's touches (each finger its own pointer) or, when no finger is down
// and a mouse was used, the mouse (left, right, middle and the wheel) into
// events on the objects under them. The first enabled event system is the
// current one; others wait. It keeps the selected object.
class EventSystem final : public UIBehaviour {
  ARBO_TYPE(EventSystem, UIBehaviour)
 public:
  Ref<GameObject> firstSelectedGameObject;
  bool sendNavigationEvents = true;
  int pixelDragThreshold = 10;  // pixels a press must move before it becomes a drag
  static constexpr auto SerialisedFields() {
    using E = EventSystem;
    return std::tuple{FieldDef{"firstSelectedGameObject", &E::firstSelectedGameObject},
                      FieldDef{"sendNavigationEvents", &E::sendNavigationEvents},
                      FieldDef{"pixelDragThreshold", &E::pixelDragThreshold}};
  }

  static EventSystem* current();

  GameObject* currentSelectedGameObject() const { return mSelected.Get(); }
  // Sends deselect to the old selection and select to the new one; a call from
  // inside a select or deselect handler is refused (logged).
  void SetSelectedGameObject(GameObject* selected, BaseEventData* eventData = nullptr);
  bool alreadySelecting() const { return mSelecting; }

  // Every enabled caster's hits for the pointer's position, front first.
  void RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& results);
  // The object under a pointer, as of this frame's pass: the mouse (-1, the default) or a finger.
  bool IsPointerOverGameObject(int pointerId = PointerEventData::kMouseLeftId) const;
  // A pointer's state, kept from its first use (a lifted finger keeps its click count); none before.
  std::shared_ptr<PointerEventData> GetPointerData(int pointerId) const;

  void Start() override;
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  Ref<GameObject> mSelected;
  bool mSelecting = false;
  PointerInput mInput;
};

}  // namespace Engine
