/*
 * Holds the key, mouse and touch state that the static Input queries read, and changes it only at
 * the start of a frame, apart from the touch-to-mouse switch. Inject calls append events to
 * per-frame lists; the BeginFrame handler takes the front list and sends its events through a
 * table of handlers, which update the held state, the one-frame edges and the touch list. Touch
 * handlers can drive mouse button 0 as well, by calling the mouse handlers directly. A press of
 * that button also wakes components that asked to sleep until one.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <array>
#include <deque>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/core/Component.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace Engine {
namespace {

// The order matters: the range tests below compare these values, and kHandlers is indexed by them.
// A new kind needs its handler at the same place in that table.
enum class EventKind : int { KeyDown, KeyUp, MouseMove, MouseDown, MouseUp, TouchDown, TouchMove, TouchUp, TouchCancel, MouseScroll, Count };

struct InputEvent {
  EventKind kind;
  int code = 0;  // key, mouse button or finger
  // For MouseScroll this carries the wheel's delta, not a place on the screen.
  Vector2 position{0, 0};
};

bool IsTouchEvent(EventKind k) { return k >= EventKind::TouchDown && k <= EventKind::TouchCancel; }
// MouseScroll comes after the touch kinds, so the range misses it and it needs its own test.
bool IsMouseEvent(EventKind k) { return (k >= EventKind::MouseMove && k <= EventKind::MouseUp) || k == EventKind::MouseScroll; }
bool EndsTouch(EventKind k) { return k == EventKind::TouchUp || k == EventKind::TouchCancel; }
bool IsOver(const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; }

// Input of one runtime. Injected events wait in per-frame lists and apply at
// the start of their frame.
class InputState : public RuntimeService {
 public:
  explicit InputState(Runtime& rt) : mRuntime(rt) {
    rt.AddPhaseHandler(FramePhase::BeginFrame, [this] { Apply(); });
  }

  // framesAhead 0 is the next frame.
  void Queue(size_t framesAhead, InputEvent e) {
    while (mFrames.size() <= framesAhead) mFrames.emplace_back();
    // With no list waiting, framesAhead 1 makes two lists: the next frame gets an empty one and
    // the event still lands in the frame after.
    mFrames[framesAhead].push_back(e);
  }

  // keysHeld lasts from down to up; keysDown and keysUp hold one frame's changes. A down and an up
  // applied in one frame set both edges and leave the key not held.
  std::set<KeyCode> keysHeld, keysDown, keysUp;
  std::array<bool, Input::kMouseButtons> mouseHeld{}, mouseDown{}, mouseUp{};
  Vector2 mouse{0, 0};
  Vector2 scroll{0, 0};
  bool mousePresent = false;
  std::vector<Touch> touchList;
  bool simulateMouse = true;

 private:
  using Handler = void (InputState::*)(const InputEvent&);

  void Apply() {
    keysDown.clear();
    keysUp.clear();
    mouseDown.fill(false);
    mouseUp.fill(false);
    scroll = {0, 0};
    AgeTouches();
    // Returns only after the clearing above, so a frame without events still drops the previous
    // frame's edges and ended touches.
    if (mFrames.empty()) return;
    // Taken off the queue before the events run, so that mFrames.front() further down means the
    // next frame.
    auto now = std::move(mFrames.front());
    mFrames.pop_front();
    // A touch that went down this frame ends next frame at the earliest, so
    // every reader sees it begin; later events of that finger wait with it.
    std::vector<InputEvent> deferred;
    std::set<int> deferredFingers;
    for (const InputEvent& e : now) {
      // Down, up, down of finger 3 in one list: the first down applies, the up is put off because
      // the touch has just begun, and the second down follows it because finger 3 is now in
      // deferredFingers. Next frame the up ends the old touch and the down starts a new one.
      if (IsTouchEvent(e.kind) && (deferredFingers.count(e.code) > 0 || (EndsTouch(e.kind) && BeganThisFrame(e.code)))) {
        deferredFingers.insert(e.code);
        deferred.push_back(e);
        continue;
      }
      // Touches drive the mouse through the handlers directly, so only injected mouse events count here.
      if (IsMouseEvent(e.kind)) mousePresent = true;
      (this->*kHandlers[static_cast<int>(e.kind)])(e);
    }
    if (!deferred.empty()) {
      if (mFrames.empty()) mFrames.emplace_back();
      // Put ahead of what the next frame already holds, since these events were due earlier.
      mFrames.front().insert(mFrames.front().begin(), deferred.begin(), deferred.end());
    }
    // Checked once all events have applied, so a real press and a touch-driven one both count,
    // even if the button went up again in this frame.
    if (mouseDown[0]) WakeSleepers();
  }

 public:
  void AddSleeper(Component& c) {
    for (const Ref<Component>& s : mSleepers)
      if (s.Get() == &c) return;
    mSleepers.emplace_back(&c);
  }

 private:
  void WakeSleepers() {
    std::vector<Ref<Component>> woken;
    // Emptying the list first makes each registration good for one wake; a component must ask
    // again to sleep again.
    woken.swap(mSleepers);
    for (const Ref<Component>& s : woken)
      if (Component* c = s.Get()) mRuntime.SetHookAsleep(*c, FrameHook::Update, false);
  }

  // Removal comes first, so a touch that ended last frame leaves the list with its final phase.
  // The rest start as Stationary with no movement until this frame's events say otherwise.
  void AgeTouches() {
    std::erase_if(touchList, IsOver);
    for (Touch& t : touchList) {
      t.phase = TouchPhase::Stationary;
      t.deltaPosition = {0, 0};
    }
  }

  // An ended touch stays listed for its last frame, so one finger can appear twice; this finds
  // only the touch still down.
  Touch* Active(int finger) {
    for (Touch& t : touchList)
      if (t.fingerId == finger && !IsOver(t)) return &t;
    return nullptr;
  }
  bool BeganThisFrame(int finger) {
    Touch* t = Active(finger);
    return t && t->phase == TouchPhase::Began;
  }
  static void Ignored(const InputEvent& e, const char* what) {
    Log::Warning("Input: touch " + Format::Int(e.code) + what);
  }

  void KeyDown(const InputEvent& e) {
    keysHeld.insert(static_cast<KeyCode>(e.code));
    keysDown.insert(static_cast<KeyCode>(e.code));
  }
  void KeyUp(const InputEvent& e) {
    keysHeld.erase(static_cast<KeyCode>(e.code));
    keysUp.insert(static_cast<KeyCode>(e.code));
  }
  void MouseMove(const InputEvent& e) { mouse = e.position; }
  // The button indexes the arrays unchecked: the Inject functions test it before queuing, and
  // touches pass 0.
  void MouseDown(const InputEvent& e) {
    mouse = e.position;
    mouseHeld[e.code] = true;
    mouseDown[e.code] = true;
  }
  void MouseUp(const InputEvent& e) {
    mouse = e.position;
    mouseHeld[e.code] = false;
    mouseUp[e.code] = true;
  }
  void MouseScroll(const InputEvent& e) { scroll += e.position; }
  void TouchDown(const InputEvent& e) {
    if (Active(e.code)) return Ignored(e, " is already down; the second down is ignored");
    // Worked out before the new touch joins the list, which would otherwise count itself. Touches
    // that ended this frame don't count as being on the screen.
    bool alone = std::none_of(touchList.begin(), touchList.end(), [](const Touch& t) { return !IsOver(t); });
    touchList.push_back(Touch{e.code, e.position, {0, 0}, TouchPhase::Began});
    if (simulateMouse && alone) {
      mPrimaryFinger = e.code;
      MouseDown({EventKind::MouseDown, 0, e.position});
    }
  }
  void TouchMove(const InputEvent& e) {
    Touch* t = Active(e.code);
    if (!t) return Ignored(e, " is not down; its move is ignored");
    // Adds up over the frame and must run before the position changes: from (10, 10), moves to
    // (15, 10) and (20, 12) give (5, 0), then (10, 2).
    t->deltaPosition += e.position - t->position;
    t->position = e.position;
    // A touch that moves in its first frame stays Began, so readers don't miss its start.
    if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
    if (mPrimaryFinger == e.code) mouse = e.position;
  }
  void TouchUp(const InputEvent& e) {
    Touch* t = Active(e.code);
    if (!t) return Ignored(e, " is not down; its up is ignored");
    // The lift may be at a new place, so its last stretch counts as movement before the touch
    // ends. A cancel keeps the last known position.
    t->deltaPosition += e.position - t->position;
    t->position = e.position;
    End(*t, TouchPhase::Ended);
  }
  void TouchCancel(const InputEvent& e) {
    Touch* t = Active(e.code);
    if (!t) return Ignored(e, " is not down; its cancel is ignored");
    End(*t, TouchPhase::Canceled);
  }
  void End(Touch& t, TouchPhase phase) {
    t.phase = phase;
    // Tests the stored finger, not simulateMouse, so button 0 is released even if simulation was
    // turned off during the touch. No finger still down takes over; the next touch to start alone
    // does.
    if (mPrimaryFinger != t.fingerId) return;
    mPrimaryFinger.reset();
    MouseUp({EventKind::MouseUp, 0, t.position});
  }

  static constexpr std::array<Handler, static_cast<int>(EventKind::Count)> kHandlers = {
      &InputState::KeyDown,   &InputState::KeyUp,     &InputState::MouseMove,
      &InputState::MouseDown, &InputState::MouseUp,   &InputState::TouchDown,
      &InputState::TouchMove, &InputState::TouchUp,   &InputState::TouchCancel,
      &InputState::MouseScroll};

  std::deque<std::vector<InputEvent>> mFrames;
  // The finger now driving mouse button 0, empty when none does.
  std::optional<int> mPrimaryFinger;
  Runtime& mRuntime;
  std::vector<Ref<Component>> mSleepers;  // out of the Update list until a primary press
};

InputState& State() { return Runtime::Get().Service<InputState>(); }

bool ValidButton(int button) { return button >= 0 && button < Input::kMouseButtons; }

// For the Inject functions, which log a bad button and queue nothing; the query functions use
// ValidButton and just answer false.
bool CheckButton(int button, const char* operation) {
  if (ValidButton(button)) return true;
  Log::Error(std::string("Input.") + operation + ": mouse button " + Format::Int(button) + " is not one of 0 to " +
             Format::Int(Input::kMouseButtons - 1));
  return false;
}

void Queue(size_t framesAhead, EventKind kind, int code, Vector2 position = {0, 0}) {
  State().Queue(framesAhead, InputEvent{kind, code, position});
}

}  // namespace

bool Input::GetKey(KeyCode key) { return State().keysHeld.count(key) > 0; }
bool Input::GetKeyDown(KeyCode key) { return State().keysDown.count(key) > 0; }
bool Input::GetKeyUp(KeyCode key) { return State().keysUp.count(key) > 0; }

// The range test must come first, as it guards the array index.
bool Input::GetMouseButton(int button) { return ValidButton(button) && State().mouseHeld[button]; }
bool Input::GetMouseButtonDown(int button) { return ValidButton(button) && State().mouseDown[button]; }
bool Input::GetMouseButtonUp(int button) { return ValidButton(button) && State().mouseUp[button]; }
Vector3 Input::mousePosition() { return Vector3(State().mouse, 0.0f); }
Vector2 Input::mouseScrollDelta() { return State().scroll; }
bool Input::mousePresent() { return State().mousePresent; }

int Input::touchCount() { return static_cast<int>(State().touchList.size()); }
std::vector<Touch> Input::touches() { return State().touchList; }

Touch Input::GetTouch(int index) {
  const auto& list = State().touchList;
  if (index < 0 || index >= static_cast<int>(list.size()))
    throw std::out_of_range("Input.GetTouch: index " + Format::Int(index) + " is out of range (touchCount " +
                            Format::Int(static_cast<long long>(list.size())) + ")");
  return list[index];
}

bool Input::simulateMouseWithTouches() { return State().simulateMouse; }
void Input::SetSimulateMouseWithTouches(bool on) { State().simulateMouse = on; }

void Input::InjectKeyPress(KeyCode key) {
  // Down and up go to separate frames so that GetKey reads true for one whole frame.
  Queue(0, EventKind::KeyDown, static_cast<int>(key));
  Queue(1, EventKind::KeyUp, static_cast<int>(key));
}
void Input::InjectKeyDown(KeyCode key) { Queue(0, EventKind::KeyDown, static_cast<int>(key)); }
void Input::InjectKeyUp(KeyCode key) { Queue(0, EventKind::KeyUp, static_cast<int>(key)); }

void Input::InjectMouseMove(Vector2 position) { Queue(0, EventKind::MouseMove, 0, position); }
void Input::InjectMouseDown(int button, Vector2 position) {
  if (CheckButton(button, "InjectMouseDown")) Queue(0, EventKind::MouseDown, button, position);
}
void Input::InjectMouseUp(int button, Vector2 position) {
  if (CheckButton(button, "InjectMouseUp")) Queue(0, EventKind::MouseUp, button, position);
}
void Input::InjectClick(Vector2 position, int button) {
  if (!CheckButton(button, "InjectClick")) return;
  Queue(0, EventKind::MouseDown, button, position);
  Queue(1, EventKind::MouseUp, button, position);
}

void Input::InjectMouseScroll(Vector2 delta) { Queue(0, EventKind::MouseScroll, 0, delta); }

void Input::InjectTouchDown(int fingerId, Vector2 position) { Queue(0, EventKind::TouchDown, fingerId, position); }
void Input::InjectTouchMove(int fingerId, Vector2 position) { Queue(0, EventKind::TouchMove, fingerId, position); }
void Input::InjectTouchUp(int fingerId, Vector2 position) { Queue(0, EventKind::TouchUp, fingerId, position); }
void Input::InjectTouchCancel(int fingerId) { Queue(0, EventKind::TouchCancel, fingerId); }
void Input::InjectTap(Vector2 position, int fingerId) {
  Queue(0, EventKind::TouchDown, fingerId, position);
  // By the second frame the touch has aged from Began to Stationary, so its up applies there
  // without being put off.
  Queue(1, EventKind::TouchUp, fingerId, position);
}

// The result isn't needed: constructing the service is what registers the BeginFrame step.
void Input::Install() { State(); }

void Input::SleepUntilPrimaryDown(Component& component) {
  // Without this entry WakeSleepers would not know the component, and a press would leave its
  // Update asleep.
  State().AddSleeper(component);
  Runtime::Get().SetHookAsleep(component, FrameHook::Update, true);
}

}  // namespace Engine
