#pragma once
// A hidden tap command: a switch flipped by tapping a fixed sequence of screen
// regions anywhere in the app. Each command lives on its own kept object,
// named after the command, and watches the primary pointer in each frame it
// is pressed or a sequence is under way.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/routine/MonoBehaviour.h"
#include "framework/core/RuntimeDebugTypes.h"

class RuntimeDebug : public Engine::MonoBehaviour {
  ARBO_TYPE(RuntimeDebug, Engine::MonoBehaviour)
 public:
  using CommandPosEnum = ::CommandPosEnum;
  using CommandList = std::vector<CommandPosEnum>;
  using StateHandler = std::function<void(bool)>;

  // Makes the object `cmdName` with a command for `cmds` and subscribes
  // `handler`. The shared form keeps the caller's list itself (later changes
  // to it count); the plain form owns its list. A second call with the same
  // name makes a second, independent command.
  static void CreateRuntimeCommand(const std::string& cmdName, std::shared_ptr<CommandList> cmds, StateHandler handler);
  static void CreateRuntimeCommand(const std::string& cmdName, CommandList cmds, StateHandler handler);

  // One more handler; earlier ones stay.
  void SetOnEnableStateChangedCallback(StateHandler handler);
  // Whether the pointer lies within areaInPixel of the region's anchor; false
  // for a value that names no region.
  bool ValidateClickPos(CommandPosEnum target) const;

  float areaRatio = 0.2f;  // radius of a region as a share of the screen width
  static constexpr auto SerialisedFields() {
    return std::tuple{Engine::FieldDef{"areaRatio", &RuntimeDebug::areaRatio}};
  }
  std::shared_ptr<CommandList> CommandPositions;
  Engine::Event<bool> OnEnableStateChanged;
  int areaInPixel = 0;  // fixed when the command starts
  int currentInx = 0;   // steps of the sequence matched so far
  bool IsSomethingEnabled = false;

  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  void WatchPointer();
};
