#pragma once
// The on-screen log window, a panel of the retained UI: it collects every log
// message of the main thread from its start, opens on an error, and feeds the
// waiting messages into at most three text blocks (the newest on top) once a
// frame while it is shown. Exported to Lua.
#include <cstddef>
#include <deque>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/PerRun.h"
#include "engine/routine/MonoBehaviour.h"
#include "engine/routine/Routine.h"
#include "engine/ui/controls/Button.h"

class ConsoleLogWindow : public Engine::MonoBehaviour {
  ARBO_TYPE(ConsoleLogWindow, Engine::MonoBehaviour)
 public:
  static constexpr size_t kBlockChars = 10000;  // a block takes messages until longer than this
  static constexpr int kMaxBlocks = 3;
  static constexpr const char* kLogTextTemplate = "ConsoleLogWindow/LogText";

  // The messages no shown window has taken, formatted, with their kinds; shared by
  // every window. They keep what three blocks can show, the newest first kept.
  static inline Engine::PerRun<std::deque<std::string>> m_logEntries;
  static inline Engine::PerRun<std::deque<Engine::LogLevel>> m_logTypeEntries;

  Engine::Ref<Engine::GameObject> contentGo;
  Engine::Ref<Engine::GameObject> panelGo;
  Engine::Ref<Engine::Button> clearBtn;
  Engine::Ref<Engine::Button> closeBtn;
  Engine::Ref<Engine::Component> currentLogText;
  bool m_IsVisible = false;

  static constexpr auto SerialisedFields() {
    using W = ConsoleLogWindow;
    return std::tuple{Engine::FieldDef{"contentGo", &W::contentGo}, Engine::FieldDef{"panelGo", &W::panelGo},
                      Engine::FieldDef{"clearBtn", &W::clearBtn}, Engine::FieldDef{"closeBtn", &W::closeBtn}};
  }

  void SetVisible(bool isVisible);
  void OnClearClicked();
  void OnCloseClicked();

  // A block's text: the text field of its first component that has one.
  static std::string BlockText(Engine::GameObject* block);
  static void SetBlockText(Engine::GameObject* block, const std::string& text);

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  static void Collect(const Engine::LogEntry& entry);
  Engine::Routine ShowOrHide(bool show);
  Engine::Routine Feed();
  Engine::GameObject* ChooseBlock();
  void DestroyBlocks();

  Engine::RoutineHandle mFeeding;
  int mLogSubscription = 0;
};
