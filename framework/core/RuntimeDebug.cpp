#include "framework/core/RuntimeDebug.h"

#include <array>
#include <utility>

#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"

namespace {

// Anchor of each region as shares of the screen's width and height, from the
// bottom-left corner, in the order of CommandPosEnum.
struct Anchor {
  float x, y;
};
constexpr std::array<Anchor, 8> kAnchors = {{
    {0.0f, 1.0f},  // LeftTop
    {0.5f, 1.0f},  // Top
    {1.0f, 1.0f},  // RightTop
    {1.0f, 0.5f},  // Right
    {1.0f, 0.0f},  // RightBottom
    {0.5f, 0.0f},  // Bottom
    {0.0f, 0.0f},  // LeftBottom
    {0.0f, 0.5f},  // Left
}};

}  // namespace

const Engine::TypeInfo& RuntimeDebug::StaticType() {
  static const auto& t = Engine::TypeBuilder<RuntimeDebug>("RuntimeDebug").Done();
  return t;
}

void RuntimeDebug::CreateRuntimeCommand(const std::string& cmdName, std::shared_ptr<CommandList> cmds,
                                        StateHandler handler) {
  auto* command = Engine::GameObject::Create(cmdName)->AddComponent<RuntimeDebug>();
  command->CommandPositions = std::move(cmds);
  command->SetOnEnableStateChangedCallback(std::move(handler));
}

void RuntimeDebug::CreateRuntimeCommand(const std::string& cmdName, CommandList cmds, StateHandler handler) {
  CreateRuntimeCommand(cmdName, std::make_shared<CommandList>(std::move(cmds)), std::move(handler));
}

void RuntimeDebug::SetOnEnableStateChangedCallback(StateHandler handler) { OnEnableStateChanged.Add(std::move(handler)); }

bool RuntimeDebug::ValidateClickPos(CommandPosEnum target) const {
  int index = static_cast<int>(target);
  if (index < 0 || index >= static_cast<int>(kAnchors.size())) return false;
  Engine::Vector3 pointer = Engine::Input::mousePosition();
  double dx = pointer.x - static_cast<double>(Engine::Screen::width()) * kAnchors[index].x;
  double dy = pointer.y - static_cast<double>(Engine::Screen::height()) * kAnchors[index].y;
  double radius = areaInPixel;
  return dx * dx + dy * dy <= radius * radius;
}

void RuntimeDebug::Awake() {
  // Kept from the start, so a scene load finishing before the first frame of a
  // new command cannot take it.
  Engine::DontDestroyOnLoad(gameObject());
}

void RuntimeDebug::Start() {
  Engine::DontDestroyOnLoad(gameObject());
  areaInPixel = static_cast<int>(Engine::Screen::width() * areaRatio);
}

void RuntimeDebug::Update() {
  WatchPointer();
  // Between sequences only a press can move the command, so it sleeps until one
  // instead of costing every frame.
  if (currentInx == 0) Engine::Input::SleepUntilPrimaryDown(*this);
}

void RuntimeDebug::WatchPointer() {
  // Held here: a handler may change or replace the list.
  std::shared_ptr<const CommandList> steps = CommandPositions;
  if (!steps || steps->empty()) return;
  // At or past the end: a shared list may have shrunk meanwhile.
  if (currentInx >= static_cast<int>(steps->size())) {
    currentInx = 0;
    IsSomethingEnabled = !IsSomethingEnabled;
    OnEnableStateChanged.Invoke(IsSomethingEnabled);
    Engine::Log::Warning("Succeed: " + gameObject()->GetName() + "enabled " + Engine::Format::Bool(IsSomethingEnabled));
  }
  if (!Engine::Input::GetMouseButtonDown(0) || currentInx >= static_cast<int>(steps->size())) return;
  if (ValidateClickPos((*steps)[currentInx])) {
    Engine::Log::Info("Passed: " + gameObject()->GetName() + "    <----" + Engine::Format::Int(currentInx));
    ++currentInx;
  } else {
    currentInx = 0;
  }
}
