#include "engine/input/Input.h"

#include <set>
#include <utility>

#include "engine/core/Runtime.h"

namespace Engine {
namespace {

// Key state of one runtime; injected events apply at the start of a frame.
class InputState : public RuntimeService {
 public:
  explicit InputState(Runtime& rt) {
    rt.AddPhaseHandler(FramePhase::BeginFrame, [this] { Apply(); });
  }
  void Apply() {
    down.clear();
    up.clear();
    auto now = std::move(pending);
    pending = std::move(nextFrame);
    nextFrame.clear();
    for (auto& [key, isDown] : now) {
      if (isDown) {
        held.insert(key);
        down.insert(key);
      } else {
        held.erase(key);
        up.insert(key);
      }
    }
  }
  std::set<KeyCode> held, down, up;
  std::vector<std::pair<KeyCode, bool>> pending, nextFrame;
};

InputState& State() { return Runtime::Get().Service<InputState>(); }

}  // namespace

bool Input::GetKey(KeyCode key) { return State().held.count(key) > 0; }
bool Input::GetKeyDown(KeyCode key) { return State().down.count(key) > 0; }
bool Input::GetKeyUp(KeyCode key) { return State().up.count(key) > 0; }

void Input::InjectKeyPress(KeyCode key) {
  State().pending.emplace_back(key, true);
  State().nextFrame.emplace_back(key, false);
}
void Input::InjectKeyDown(KeyCode key) { State().pending.emplace_back(key, true); }
void Input::InjectKeyUp(KeyCode key) { State().pending.emplace_back(key, false); }
void Input::Install() { State(); }

}  // namespace Engine
