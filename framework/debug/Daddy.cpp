/*
 * Collects log messages into text buffers and draws either a grid of command buttons or the log
 * over the whole screen. Awake subscribes to the log, builds the styles and gathers the commands;
 * OnEnable registers OnGUI, which draws nothing until isOpen is set by an error or by enough
 * touches. isLogWindowOpen then chooses between the two windows, which share one scroll position.
 * Commands and bar buttons work by changing these public fields, which the drawing code reads
 * again on each pass.
 */
#include "framework/debug/Daddy.h"

#include <ctime>

#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Instantiate.h"
#include "engine/assets/Resources.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/MathFields.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/ui/imgui/Gui.h"
#include "engine/ui/imgui/GuiLayout.h"
#include "engine/ui/imgui/GuiSystem.h"
#include "framework/core/LocalClock.h"
#include "framework/debug/DaddyCommands.h"

namespace ArboToolBag::WhoIsYourDaddy {

using Engine::GUI;
using Engine::GUILayout;

namespace {

// Works in one pass over the pattern and never rescans inserted text, so a log message that itself
// contains "{0}" or "{1}" is shown as it is.
std::string Fill(const std::string& pattern, const std::string& first, const std::string& second = "") {
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern.compare(i, 3, "{0}") == 0) {
      out += first;
      // Two here and one from the loop step over the three characters of the placeholder.
      i += 2;
    } else if (pattern.compare(i, 3, "{1}") == 0) {
      out += second;
      i += 2;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

std::string TwoDigits(int v) { return (v < 10 ? "0" : "") + Engine::Format::Int(v); }

// The date and time as the default text form writes them: "12/28/2026 4:05:09 AM".
std::string NowText() {
  const std::tm t = LocalClock::ToLocal(LocalClock::Now());
  // Hours 0 and 12 both show as 12, and 13 becomes 1. Below, tm_mon counts from 0 and tm_year from
  // 1900, hence the additions.
  const int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
  return Engine::Format::Int(t.tm_mon + 1) + "/" + Engine::Format::Int(t.tm_mday) + "/" +
         Engine::Format::Int(t.tm_year + 1900) + " " + Engine::Format::Int(hour12) + ":" + TwoDigits(t.tm_min) + ":" +
         TwoDigits(t.tm_sec) + (t.tm_hour < 12 ? " AM" : " PM");
}

// The buttons of the log window's top bar.
struct BarButton {
  const char* label;
  void (*press)(Daddy&);
};
// The lambdas capture nothing, so they convert to plain function pointers. The bar is drawn before
// the log area, so a new scroll position or filter already applies in the same pass. "Bottom:"
// sets a position far below any text, which the value returned by BeginScrollView then replaces.
const BarButton kBar[] = {
    {"Clear", [](Daddy& d) { d.ClearLogs(); }},
    {"Hide", [](Daddy& d) { d.isLogWindowOpen = false; }},
    {"Top", [](Daddy& d) { d.scrollPos.y = 0; }},
    {"Bottom:", [](Daddy& d) { d.scrollPos.y = 1e9f; }},
    {"Up", [](Daddy& d) { d.scrollPos.y -= 50; }},
    {"Down", [](Daddy& d) { d.scrollPos.y += 50; }},
    {"Error", [](Daddy& d) { d.mPrintType = Daddy::PrintType::Error; }},
    {"Warning", [](Daddy& d) { d.mPrintType = Daddy::PrintType::Warning; }},
    {"Info", [](Daddy& d) { d.mPrintType = Daddy::PrintType::Normal; }},
    {"All", [](Daddy& d) { d.mPrintType = Daddy::PrintType::All; }},
};

}  // namespace

void KeepNewest(std::string& buffer, size_t bytes) {
  if (buffer.size() <= bytes) return;
  // To keep 4 of 10 bytes the cut starts at 6; if byte 6 continues a character begun at 5, the cut
  // moves on to 7 and 3 bytes remain. The result can thus be a little shorter than asked, but does
  // not start inside a character.
  size_t cut = buffer.size() - bytes;
  while (cut < buffer.size() && (static_cast<unsigned char>(buffer[cut]) & 0xC0) == 0x80) ++cut;
  buffer.erase(0, cut);
}

const Engine::TypeInfo& Daddy::StaticType() {
  static const auto& t = Engine::TypeBuilder<Daddy>("Daddy", "ArboToolBag.WhoIsYourDaddy.Daddy").Done();
  return t;
}

Daddy* Daddy::Instance() {
  // Both the flag and the reference must hold; if the remembered overlay is gone, the search below
  // runs again.
  if (instantiated && instance) return instance.Get();
  Daddy* found = Engine::GameObject::FindObjectOfType<Daddy>();
  if (!found) {
    if (auto prefab = Engine::Resources::Load<Engine::GameObjectTemplate>("DaddyPrefab")) {
      if (Engine::GameObject* go = Engine::Instantiate(prefab)) found = go->GetComponent<Daddy>();
    }
    if (!found) {
      Engine::Log::Info("Failed to load default Daddy prefab...");
      found = Engine::GameObject::Create("ScreenLogger")->AddComponent<Daddy>();
    }
  }
  // Awake marks a surplus overlay as destroying, and such a one must not be remembered as the
  // instance.
  if (!found || found->destroying) {
    Engine::Log::Error("Problem during the creation of Daddy");
    return nullptr;
  }
  instance = found;
  instantiated = true;
  return found;
}

void Daddy::Awake() {
  // The callback holds a bare this, so it must be unsubscribed before the object goes; OnDisable
  // and OnDestroy both see to that.
  mLogSubscription = Engine::Log::Subscribe([this](const Engine::LogEntry& e) { OnLog(e); });
  if (Engine::GameObject::FindObjectsOfType<Daddy>().size() > 1) {
    Engine::Log::Info("Destroying Daddy Script, already exists...");
    destroying = true;
    Engine::Destroy(gameObject());
    // A surplus overlay leaves here, before CollectCommands could rebuild the command list that
    // all overlays share.
    return;
  }
  BuildStyles();
  Engine::DontDestroyOnLoad(gameObject());
  CollectCommands();
}

void Daddy::OnEnable() {
  // The handle doubles as a guard: while it is set, no second client is added and the overlay is
  // not drawn twice.
  if (!mGuiClient) mGuiClient = Engine::GuiSystem::Get().AddClient(this, [this] { OnGUI(); });
}

void Daddy::OnDisable() {
  if (mLogSubscription) Engine::Log::Unsubscribe(mLogSubscription);
  mLogSubscription = 0;
  if (mGuiClient) Engine::GuiSystem::Get().RemoveClient(mGuiClient);
  mGuiClient = 0;
}

void Daddy::OnDestroy() {
  if (mLogSubscription) Engine::Log::Unsubscribe(mLogSubscription);
  // Zero marks the subscription as ended, so whichever of OnDisable and OnDestroy comes second
  // does nothing.
  mLogSubscription = 0;
}

// BackgroundOpacity replaces the colour's own alpha: the default black with alpha 1 becomes half
// transparent at 0.5. The container style starts from an empty one, so this may be called again at
// any time. The text style is made in OnGUI, as it copies the skin.
void Daddy::BuildStyles() {
  BackgroundColor.a = BackgroundOpacity;
  styleContainer = Engine::GUIStyle{};
  styleContainer.normal.background = Engine::GuiColorTexture(BackgroundColor);
  styleContainer.normal.textColor = {0, 1, 0, 1};
  styleContainer.alignment = Engine::TextAnchor::MiddleCenter;
  styleContainer.wordWrap = true;
  styleContainer.padding = {padding, padding, padding, padding};
}

void Daddy::CollectCommands() {
  auto& list = _attributes.Value();
  list.clear();  // a later overlay of the run scans again, and finds the same
  std::vector<DaddyCommandMethod> methods = DaddyCommands::Marked();
  for (const DaddyCommandMethod& m : ExtraCommandMethodsForTests.Value()) methods.push_back(m);
  for (const DaddyCommandMethod& m : methods) {
    if (!m.invoker) {
      Engine::Log::Error("Method " + m.typeName + "." + m.methodName + " takes the wrong arguments for a rule checker.");
      continue;
    }
    // One entry is made for each label, so a method with two labels gets two buttons that run the
    // same invoker.
    for (const std::string& label : m.labels) {
      DaddyCommandAttribute a(label);
      a.CommandInvoker = m.invoker;
      a.methodName = m.methodName;
      list.push_back(a);
      Engine::Log::Info("add :" + label);
    }
  }
  // The labels are rebuilt in the order of the command list, because DrawMainWindow uses the index
  // of the pressed button to find the command.
  inputStrs.clear();
  for (const DaddyCommandAttribute& a : list) inputStrs.push_back(a.msg);
}

void Daddy::OnLog(const Engine::LogEntry& entry) {
  if (!Engine::Runtime::Exists() || !Engine::Runtime::Get().IsMainThread()) return;
  // Moves the view down, towards the text about to be appended at the end.
  scrollPos.y += 200;
  const char* pattern = NORMAL;
  std::string* buffer = &normalLog;
  if (entry.level == Engine::LogLevel::Error) {
    isOpen = true;
    pattern = ERROR;
    buffer = &errorLog;
  } else if (entry.level == Engine::LogLevel::Warning) {
    pattern = WARNING;
    buffer = &warningLog;
  }
  // The log carries no stack traces: their place stays empty.
  const std::string text = Fill(pattern, NowText(), "<b>" + entry.message + "</b>\n<size=14></size>\n\n");
  // The message goes to the buffer of its level and to the combined one, and each is trimmed by
  // itself. An old error can therefore still be in errorLog after newer messages have pushed it
  // out of allLog.
  for (std::string* b : {buffer, &allLog}) {
    *b += text;
    KeepNewest(*b, kBufferBytes);
  }
}

void Daddy::Update() {
  // Six touches at once are needed. Lifting the fingers does not close the overlay; that is left
  // to the "Hide This" command.
  if (Engine::Input::touchCount() > kFingerThreshold) isOpen = true;
}

const std::string& Daddy::ShownLog() const {
  switch (mPrintType) {
    case PrintType::Error: return errorLog;
    case PrintType::Warning: return warningLog;
    case PrintType::Normal: return normalLog;
    case PrintType::All: break;
  }
  return allLog;
}

void Daddy::ClearLogs() {
  errorLog.clear();
  warningLog.clear();
  normalLog.clear();
  allLog.clear();
}

void Daddy::OnGUI() {
  if (!isOpen) return;
  // Made once, on the first pass that draws. Rich text must be on, or the colour and size tags
  // that OnLog writes would show as plain characters.
  if (!mStyleTextMade) {
    styleText = GUI::skin().textArea;
    styleText.normal.background = nullptr;
    styleText.richText = true;
    styleText.alignment = Engine::TextAnchor::LowerLeft;
    mStyleTextMade = true;
  }
  const float w = static_cast<float>(Engine::Screen::width()), h = static_cast<float>(Engine::Screen::height());
  Engine::Rect drawn;
  if (!isLogWindowOpen) {
    drawn = {1, 1, w, h};
    DrawMainWindow();
  } else {
    drawn = {1, 1, w - 2, h - 2};
    DrawLogWindow();
  }
  // Looked at after the window is drawn, so its controls meet the event first. A drag inside the
  // drawn area moves the shared scroll position and is then marked as used.
  Engine::GuiEvent* e = Engine::GuiEvent::current();
  if (e && e->type == Engine::GuiEventType::MouseDrag && e->mousePosition.x >= drawn.x &&
      e->mousePosition.x < drawn.xMax() && e->mousePosition.y >= drawn.y && e->mousePosition.y < drawn.yMax()) {
    scrollPos += e->delta;
    e->Use();
  }
}

void Daddy::DrawMainWindow() {
  const float w = static_cast<float>(Engine::Screen::width()), h = static_cast<float>(Engine::Screen::height());
  GUILayout::BeginArea({1, 1, w, h}, styleContainer);
  scrollPos = GUILayout::BeginScrollView(scrollPos);
  const int before = mSelect;
  mSelect = GUILayout::SelectionGrid(mSelect, inputStrs, 4, 150);
  GUILayout::EndScrollView();
  GUILayout::EndArea();
  const auto& commands = _attributes.Value();
  // A press shows as a change of the selected index. With nothing selected (-1), pressing the
  // second button gives 1, which goes to mLastSelect while mSelect returns to -1, so the same
  // button can be pressed again. The command runs after the layout groups are closed and may
  // switch windows for the next pass.
  if (mSelect != before && mSelect >= 0 && mSelect < static_cast<int>(commands.size())) {
    mLastSelect = mSelect;
    mSelect = -1;
    if (commands[static_cast<size_t>(mLastSelect)].CommandInvoker) commands[static_cast<size_t>(mLastSelect)].CommandInvoker();
  }
}

void Daddy::DrawLogWindow() {
  const float w = static_cast<float>(Engine::Screen::width()), h = static_cast<float>(Engine::Screen::height());
  GUILayout::BeginArea({1, 1, w - 2, 70}, styleContainer);
  GUILayout::BeginHorizontal();
  for (const BarButton& b : kBar) {
    const std::string label = std::string(b.label) == "Bottom:" ? "Bottom:" + Engine::Format::Float(heightValue) : b.label;
    // A press changes fields while the bar is still being drawn; even after "Hide" this pass draws
    // the window to its end, and OnGUI changes over at the next one.
    if (GUILayout::Button(label, 100, 60)) b.press(*this);
  }
  GUILayout::EndHorizontal();
  GUILayout::EndArea();
  // Starts at the lower edge of the bar and ends two pixels above the screen's: at a height of
  // 1080 it runs from 70 to 1078.
  GUILayout::BeginArea({1, 70, w - 2, h - 72}, styleContainer);
  scrollPos = GUILayout::BeginScrollView(scrollPos);
  GUILayout::Label(ShownLog(), styleText);
  GUILayout::EndScrollView();
  GUILayout::EndArea();
}

}  // namespace ArboToolBag::WhoIsYourDaddy
