/*
 * Queues log messages in lists shared by all windows and moves them into text blocks while a
 * window is shown. The log callback only formats and queues; the Feed coroutine, started when the
 * panel opens, empties the queue into the blocks. A message therefore passes from Collect to the
 * pending lists, then through Feed and ChooseBlock to a block. The two lists run in parallel and a
 * character count goes with them, so all three must change together.
 */
#include "framework/debug/ConsoleLogWindow.h"

#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Instantiate.h"
#include "engine/assets/Resources.h"
#include "engine/core/Application.h"
#include "engine/core/Runtime.h"
#include "engine/ui/fields/TextFields.h"

namespace {

// Characters as a text counts them, not bytes.
size_t CharCount(const std::string& text) {
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-byte letter counts
  // as one.
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

std::string Coloured(Engine::LogLevel level, const std::string& message) {
  switch (level) {
    case Engine::LogLevel::Error: return "\n<color=red>" + message + "</color>";
    case Engine::LogLevel::Warning: return "\n<color=yellow>" + message + "</color>";
    case Engine::LogLevel::Info: return "\n<color=white>" + message + "</color>";
  }
  return "\n";
}

// What three blocks can show: the pending lists keep no more.
constexpr size_t kPendingChars = ConsoleLogWindow::kMaxBlocks * ConsoleLogWindow::kBlockChars;
// Sum of CharCount over the pending messages, formatting tags included; kept so that Collect need
// not recount the list for each message.
Engine::PerRun<size_t> gPendingChars{0};

}  // namespace

const Engine::TypeInfo& ConsoleLogWindow::StaticType() {
  static const auto& t = Engine::TypeBuilder<ConsoleLogWindow>("ConsoleLogWindow").Done();
  return t;
}

std::string ConsoleLogWindow::BlockText(Engine::GameObject* block) {
  return Engine::TextFields::Text(Engine::TextFields::Find(block));
}

void ConsoleLogWindow::SetBlockText(Engine::GameObject* block, const std::string& text) {
  Engine::TextFields::SetText(Engine::TextFields::Find(block), text);
}

// The panel is hidden and m_IsVisible cleared together, because SetVisible trusts the flag and
// does nothing when it already matches.
void ConsoleLogWindow::Awake() {
  if (clearBtn) clearBtn->onClick->AddListener([this] { OnClearClicked(); });
  if (closeBtn) closeBtn->onClick->AddListener([this] { OnCloseClicked(); });
  if (panelGo) panelGo->SetActive(false);
  m_IsVisible = false;
  Engine::DontDestroyOnLoad(gameObject());
}

void ConsoleLogWindow::Start() {
  const Engine::Ref<ConsoleLogWindow> self(this);
  mLogSubscription = Engine::Log::Subscribe([self](const Engine::LogEntry& entry) {
    // Messages from other threads are dropped, as the lists have no lock and the code below
    // touches UI objects. Exists is asked first, so Get is not called without a runtime.
    if (!Engine::Runtime::Exists() || !Engine::Runtime::Get().IsMainThread()) return;
    // Opening before collecting loses nothing: ShowOrHide waits a frame before it starts Feed, and
    // by then this message is in the list.
    if (entry.level == Engine::LogLevel::Error && !Engine::Application::isEditor() && self) self->SetVisible(true);
    Collect(entry);
  });
}

void ConsoleLogWindow::OnDestroy() {
  if (mLogSubscription) Engine::Log::Unsubscribe(mLogSubscription);
  mLogSubscription = 0;
}

void ConsoleLogWindow::Collect(const Engine::LogEntry& entry) {
  // The log carries no stack traces: their place stays empty.
  std::string text = "<b>" + entry.message + "</b>\n<size=20></size>";
  auto& entries = m_logEntries.Value();
  auto& kinds = m_logTypeEntries.Value();
  size_t& total = gPendingChars.Value();
  total += CharCount(text);
  entries.push_back(std::move(text));
  kinds.push_back(entry.level);
  // Drops the oldest messages once more than 30,000 characters wait. With 29,990 waiting, a text
  // of 20 makes 30,010 and the front one goes. The newest stays even if it alone is over the
  // limit.
  while (entries.size() > 1 && total > kPendingChars) {
    total -= CharCount(entries.front());
    entries.pop_front();
    kinds.pop_front();
  }
}

void ConsoleLogWindow::SetVisible(bool isVisible) {
  if (isVisible == m_IsVisible) return;
  // The flag changes at once although the panel follows later, so a burst of errors starts a
  // single ShowOrHide and a single Feed.
  m_IsVisible = isVisible;
  StartCoroutine(ShowOrHide(isVisible));
}

Engine::Routine ConsoleLogWindow::ShowOrHide(bool show) {
  if (show) {
    co_await Engine::NextFrame{};
    if (panelGo) panelGo->SetActive(true);
    mFeeding = StartCoroutine(Feed());
  } else {
    if (panelGo) panelGo->SetActive(false);
    // With the feeder stopped, new messages stay in the pending lists until the window is shown
    // again.
    StopCoroutine(mFeeding);
  }
}

Engine::Routine ConsoleLogWindow::Feed() {
  for (;;) {
    while (m_logEntries.Value().empty()) co_await Engine::NextFrame{};
    auto& entries = m_logEntries.Value();
    auto& kinds = m_logTypeEntries.Value();
    for (size_t i = 0; i < entries.size(); ++i) {
      Engine::GameObject* block = ChooseBlock();
      if (!block) break;
      // Each message goes in front of the block's text, so going through the list from oldest to
      // newest leaves the newest on top.
      SetBlockText(block, Coloured(kinds[i], entries[i]) + BlockText(block));
    }
    entries.clear();
    kinds.clear();
    gPendingChars = 0;
    co_await Engine::WaitForEndOfFrame{};
  }
}

// The length is tested before a message is added, so a block of 9,990 characters still takes one
// of 500 and is passed over only at 10,490.
Engine::GameObject* ConsoleLogWindow::ChooseBlock() {
  if (currentLogText && CharCount(BlockText(currentLogText->gameObject())) <= kBlockChars)
    return currentLogText->gameObject();
  if (!contentGo) return nullptr;
  Engine::GameObject* block = nullptr;
  // With three blocks present the last child, which holds the oldest text, is moved to the top and
  // emptied for reuse; with fewer, a new one is made from the template.
  if (contentGo->ChildCount() > kMaxBlocks - 1) {
    block = contentGo->GetChild(contentGo->ChildCount() - 1);
    block->SetSiblingIndex(0);
  } else {
    auto prefab = Engine::Resources::Load<Engine::GameObjectTemplate>(kLogTextTemplate);
    if (!prefab) return nullptr;
    block = Engine::Instantiate(prefab, contentGo.Get());
    if (!block) return nullptr;
    block->SetSiblingIndex(0);
  }
  SetBlockText(block, "");
  currentLogText = Engine::TextFields::Find(block);
  return block;
}

void ConsoleLogWindow::DestroyBlocks() {
  if (!contentGo) return;
  while (contentGo->ChildCount() > 0) {
    Engine::GameObject* block = contentGo->GetChild(0);
    // The loop ends by child count, so the block is detached first and the count falls whenever
    // Destroy takes effect.
    block->SetParent(nullptr);
    Engine::Destroy(block);
  }
  currentLogText = nullptr;
}

// Clears the shown blocks only. Pending messages, the click line logged here among them, still
// appear at the next feed.
void ConsoleLogWindow::OnClearClicked() {
  Engine::Log::Info("clicked:" + (clearBtn ? clearBtn->gameObject()->GetName() : std::string()));
  DestroyBlocks();
}

void ConsoleLogWindow::OnCloseClicked() {
  Engine::Log::Info("clicked:" + (closeBtn ? closeBtn->gameObject()->GetName() : std::string()));
  DestroyBlocks();
  SetVisible(false);
}
