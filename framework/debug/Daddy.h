#pragma once
// The hidden on-device debug overlay, drawn with the immediate-mode GUI: it keeps
// every log message of the main thread in four buffers (errors, warnings, info,
// all; each its newest 64 KiB), opens by itself on an error or when more than five
// fingers touch, and shows a grid of command buttons or the log.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/PerRun.h"
#include "engine/routine/MonoBehaviour.h"
#include "engine/ui/imgui/GuiStyle.h"

namespace ArboToolBag::WhoIsYourDaddy {

// A button of the main window: its label and the command it runs.
struct DaddyCommandAttribute {
  explicit DaddyCommandAttribute(std::string label) : msg(std::move(label)) {}
  std::string msg;
  std::function<void()> CommandInvoker;
  std::string methodName;
};

// A public static operation marked with attributes, as the scan finds it: one that
// takes and answers nothing has its invoker; any other has none.
struct DaddyCommandMethod {
  std::string typeName, methodName;
  std::vector<std::string> labels;
  std::function<void()> invoker;
};

class Daddy : public Engine::MonoBehaviour {
  ARBO_TYPE(Daddy, Engine::MonoBehaviour)
 public:
  enum class PrintType : int { Error = 0, Warning = 1, Normal = 2, All = 3 };

  static constexpr const char* ERROR = "{0}:\n<color=red>{1}</color>";
  static constexpr const char* WARNING = "{0}:\n<color=yellow>{1}</color>";
  static constexpr const char* NORMAL = "{0}:\n<color=white>{1}</color>";
  static constexpr const char* DONE = ">>> DONE <<<\n";
  static constexpr const char* MSG = ">> {0}";
  static constexpr const char* MSG_1 = "    {0}";
  // Each buffer keeps this much of its newest text.
  static constexpr size_t kBufferBytes = 64 * 1024;
  // More fingers than this on the screen open the overlay.
  static constexpr int kFingerThreshold = 5;

  // Found in the scenes, else made from the template "DaddyPrefab", else on a new
  // object "ScreenLogger"; once made, the same for the rest of the run.
  static Daddy* Instance();
  static const std::vector<DaddyCommandAttribute>& attributes() { return _attributes.Value(); }
  // Operations the scan finds beside DaddyCommands' own; for the run.
  static inline Engine::PerRun<std::vector<DaddyCommandMethod>> ExtraCommandMethodsForTests;

  void OpenOrCloseWindow(bool open) { isLogWindowOpen = open; }
  // Builds the styles again from the background settings.
  void InspectorGUIUpdated() { BuildStyles(); }
  // The buffer the log window shows.
  const std::string& ShownLog() const;
  void ClearLogs();

  float BackgroundOpacity = 0.5f;
  Engine::Color BackgroundColor{0, 0, 0, 1};
  int padding = 5;
  Engine::GUIStyle styleContainer, styleText;
  PrintType mPrintType = PrintType::All;
  int mSelect = -1;
  int mLastSelect = 0;
  float heightValue = 0;
  Engine::Vector2 scrollPos{1, 1};
  std::vector<std::string> inputStrs;
  std::string errorLog, warningLog, normalLog, allLog;
  bool isOpen = false;
  bool isLogWindowOpen = false;
  bool destroying = false;

  static constexpr auto SerialisedFields() {
    using D = Daddy;
    return std::tuple{Engine::FieldDef{"BackgroundOpacity", &D::BackgroundOpacity},
                      Engine::FieldDef{"BackgroundColor", &D::BackgroundColor}, Engine::FieldDef{"padding", &D::padding}};
  }

  void OnGUI();

 protected:
  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void OnLog(const Engine::LogEntry& entry);
  void BuildStyles();
  void CollectCommands();
  void DrawMainWindow();
  void DrawLogWindow();

  int mLogSubscription = 0;
  int mGuiClient = 0;
  bool mStyleTextMade = false;

  static inline Engine::PerRun<Engine::Ref<Daddy>> instance;
  static inline Engine::PerRun<bool> instantiated{false};
  static inline Engine::PerRun<std::vector<DaddyCommandAttribute>> _attributes;
};

// Keeps the newest kBufferBytes of a buffer, cut at a character's start.
void KeepNewest(std::string& buffer, size_t bytes);

}  // namespace ArboToolBag::WhoIsYourDaddy
