#pragma once
// A screen of 800 x 600 pixels, an event system and helpers that build canvases
// and hit targets in screen pixels (from the bottom-left, as pointers are given).
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIBehaviour.h"
#include "engine/ui/UiTypes.h"
#include "engine/ui/events/EventSystem.h"
#include "engine/ui/events/EventSystemHandlers.h"
#include "engine/ui/events/GraphicRaycaster.h"
#include "tests/support/TestEngine.h"

namespace ArboTest {

// Notes every pointer event it takes as "<object>:<event>" in a shared list;
// `takes` picks the events it handles (all by default), as a script's component would.
class Recorder : public Engine::UIBehaviour,
                 public Engine::IPointerEnterHandler,
                 public Engine::IPointerExitHandler,
                 public Engine::IPointerDownHandler,
                 public Engine::IPointerUpHandler,
                 public Engine::IPointerClickHandler,
                 public Engine::IInitializePotentialDragHandler,
                 public Engine::IBeginDragHandler,
                 public Engine::IDragHandler,
                 public Engine::IEndDragHandler,
                 public Engine::IDropHandler,
                 public Engine::IScrollHandler {
  ARBO_TYPE(Recorder, Engine::UIBehaviour)
 public:
  std::vector<std::string>* log = nullptr;
  unsigned takes = ~0u;
  bool clearDragThreshold = false;  // as a handler that drags at once would

  static unsigned Only(std::initializer_list<Engine::EventKind> kinds) {
    unsigned bits = 0;
    for (auto k : kinds) bits |= 1u << static_cast<unsigned>(k);
    return bits;
  }
  bool HandlesEvent(Engine::EventKind kind) const override { return (takes >> static_cast<unsigned>(kind)) & 1u; }

  void OnPointerEnter(Engine::PointerEventData& d) override { Note("enter", d); }
  void OnPointerExit(Engine::PointerEventData& d) override { Note("exit", d); }
  void OnPointerDown(Engine::PointerEventData& d) override { Note("down", d); }
  void OnPointerUp(Engine::PointerEventData& d) override { Note("up", d); }
  void OnPointerClick(Engine::PointerEventData& d) override { Note("click", d); }
  void OnInitializePotentialDrag(Engine::PointerEventData& d) override {
    if (clearDragThreshold) d.useDragThreshold = false;
    Note("initdrag", d);
  }
  void OnBeginDrag(Engine::PointerEventData& d) override { Note("begindrag", d); }
  void OnDrag(Engine::PointerEventData& d) override { Note("drag", d); }
  void OnEndDrag(Engine::PointerEventData& d) override { Note("enddrag", d); }
  void OnDrop(Engine::PointerEventData& d) override { Note("drop", d); }
  void OnScroll(Engine::PointerEventData& d) override { Note("scroll", d); }

  std::vector<Engine::PointerEventData::InputButton> buttons;
  std::vector<int> pointers;

 private:
  void Note(const char* what, const Engine::PointerEventData& d) {
    buttons.push_back(d.button);
    pointers.push_back(d.pointerId);
    if (log) log->push_back(GetName() + ":" + what);
  }
};

class UiFixture : public TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    Engine::RegisterUiTypes();
    Recorder::StaticType();
    Engine::Input::Install();
    Engine::Screen::SetResolution(800, 600);
    eventSystem = Engine::GameObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();
  }

  // A root screen-overlay canvas with a ray caster.
  Engine::Canvas* MakeCanvas(const std::string& name, int sortingOrder = 0, Engine::GameObject* parent = nullptr) {
    Engine::GameObject* go = Engine::GameObject::Create(name);
    if (parent) go->SetParent(parent);
    go->AddComponent<Engine::RectTransform>();
    auto* canvas = go->AddComponent<Engine::Canvas>();
    canvas->sortingOrder = sortingOrder;
    go->AddComponent<Engine::GraphicRaycaster>();
    return canvas;
  }

  // A rectangle whose bottom-left corner is (x, y) from its parent's bottom-left corner.
  static Engine::RectTransform* MakeRect(const std::string& name, Engine::GameObject* parent, float x, float y, float w,
                                         float h) {
    Engine::GameObject* go = Engine::GameObject::Create(name);
    if (parent) go->SetParent(parent);
    auto* rt = go->AddComponent<Engine::RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->pivot = {0, 0};
    rt->anchoredPosition = {x, y};
    rt->sizeDelta = {w, h};
    return rt;
  }
  static Engine::GameObject* MakeTarget(const std::string& name, Engine::Component* parent, float x, float y, float w,
                                        float h) {
    Engine::GameObject* go = MakeRect(name, parent ? parent->gameObject() : nullptr, x, y, w, h)->gameObject();
    go->AddComponent<Engine::Graphic>();
    return go;
  }
  Recorder* Record(Engine::GameObject* go, unsigned takes = ~0u) {
    auto* r = go->AddComponent<Recorder>();
    r->log = &log;
    r->takes = takes;
    return r;
  }

  // A tap: down in the next frame, up in the one after; both frames stepped.
  void Tap(Engine::Vector2 at, int finger = 0) {
    Engine::Input::InjectTap(at, finger);
    Step(2);
  }
  // Down at from, moves in steps to to (a frame each), up there.
  void Swipe(Engine::Vector2 from, Engine::Vector2 to, int steps = 4, int finger = 0) {
    Engine::Input::InjectTouchDown(finger, from);
    Step();
    for (int i = 1; i <= steps; ++i) {
      Engine::Input::InjectTouchMove(finger, from + (to - from) * (static_cast<float>(i) / steps));
      Step();
    }
    Engine::Input::InjectTouchUp(finger, to);
    Step();
  }

  Engine::EventSystem* eventSystem = nullptr;
  std::vector<std::string> log;
};

}  // namespace ArboTest
