#include "content/downloads/GameDownloaderManager.h"

#include <algorithm>

#include "content/paths/ContentPath.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TracedError.h"
#include "framework/core/G.h"

const Engine::TypeInfo& GameDownloaderManager::StaticType() {
  static const auto& t = Engine::TypeBuilder<GameDownloaderManager>("GameDownloaderManager").Done();
  return t;
}

namespace {
// A listener that fails (a Lua error) is logged: thrown, it would end the
// downloader's routine half-way, with no OnDone or OnError ever after.
template <class E, class... A>
void RaiseLogged(const char* name, const E& event, A&&... args) {
  if (!event.HasHandlers()) return;
  try {
    event.Invoke(std::forward<A>(args)...);
  } catch (const std::exception& e) {
    Engine::Log::Error(std::string("GameDownloaderManager.") + name + ": " + Engine::ErrorText(e));
  }
}
}  // namespace

bool GameDownloaderManager::TaskInfo::Start() {
  GameDownloader* d = downloader.Get();
  if (!d || d->IsDone) return false;
  d->Reset();
  return isCheckDownloadSize ? d->StartCheckDownloadSize(url_group, gamePackName)
                             : d->StartDownload(url_group, gamePackName);
}

bool GameDownloaderManager::AcceptsName(const std::string& gamePackName, const char* operation) {
  // The name becomes a folder below the content roots: one plain folder name only.
  const bool plain = !gamePackName.empty() && gamePackName != "." && gamePackName != ".." &&
                     gamePackName.find_first_of("/\\") == std::string::npos &&
                     ContentPath::CheckName(gamePackName).empty();
  if (!plain)
    Engine::Log::Error(std::string("GameDownloaderManager.") + operation + ": refused game name \"" + Engine::Log::Quote(gamePackName) +
                       "\"");
  return plain;
}

void GameDownloaderManager::StartDownload(const std::vector<std::string>& url_group, const std::string& gamePackName) {
  AddTask(url_group, gamePackName, false);
}

void GameDownloaderManager::StartDownload(const std::string& url, const std::string& gamePackName) {
  AddTask({url}, gamePackName, false);
}

void GameDownloaderManager::StartCheckDownloadSize(const std::vector<std::string>& url_group,
                                                   const std::string& gamePackName) {
  AddTask(url_group, gamePackName, true);
}

void GameDownloaderManager::StartCheckDownloadSize(const std::string& url, const std::string& gamePackName) {
  AddTask({url}, gamePackName, true);
}

void GameDownloaderManager::AddTask(const std::vector<std::string>& url_group, const std::string& gamePackName,
                                    bool isCheckDownloadSize) {
  if (!AcceptsName(gamePackName, "AddTask")) return;
  StartChecking();
  GameDownloader* downloader = CreateDownloader(gamePackName);
  // The newest task of a game replaces one still waiting: two starts of one
  // downloader in a turn would reset the run just begun.
  const std::string key = ContentPath::ToLower(gamePackName);
  std::erase_if(_taksQueue, [&key](const TaskInfo& t) { return ContentPath::ToLower(t.gamePackName) == key; });
  _taksQueue.push_back(TaskInfo{url_group, gamePackName, isCheckDownloadSize, downloader});
}

GameDownloader* GameDownloaderManager::CreateDownloader(const std::string& gamePackName) {
  const std::string key = ContentPath::ToLower(gamePackName);
  auto it = std::find_if(_downloaders.begin(), _downloaders.end(), [&key](const auto& e) { return e.first == key; });
  if (it != _downloaders.end()) {
    if (GameDownloader* existing = it->second.Get()) {
      existing->CancelDownload();
      existing->Reset();
      return existing;
    }
    _downloaders.erase(it);  // destroyed meanwhile
  }
  Engine::GameObject* go = Engine::GameObject::Create(gamePackName);
  go->SetParent(gameObject());
  auto* downloader = go->AddComponent<GameDownloader>();
  // Forwarders through a handle: the manager may go before its downloaders.
  Engine::Ref<GameDownloaderManager> self(this);
  downloader->OnUpdate = [self](GameDownloader* d) {
    if (GameDownloaderManager* m = self.Get()) RaiseLogged("OnUpdate", m->OnUpdate, d);
  };
  downloader->OnDone = [self](GameDownloader* d) {
    if (GameDownloaderManager* m = self.Get()) RaiseLogged("OnDone", m->OnDone, d);
  };
  downloader->OnError = [self](GameDownloader* d, emErrorCode code, const std::string& message) {
    if (GameDownloaderManager* m = self.Get()) RaiseLogged("OnError", m->OnError, d, code, message);
  };
  _downloaders.emplace_back(key, downloader);
  return downloader;
}

void GameDownloaderManager::CancelDownload(const std::string& gamePackName) {
  if (AcceptsName(gamePackName, "CancelDownload")) CreateDownloader(gamePackName)->CancelDownload();
}

void GameDownloaderManager::AbortDownload(const std::string& gamePackName) {
  if (AcceptsName(gamePackName, "AbortDownload")) CreateDownloader(gamePackName)->AbortDownload();
}

void GameDownloaderManager::Reset(const std::string& gamePackName) {
  if (AcceptsName(gamePackName, "Reset")) CreateDownloader(gamePackName)->Reset();
}

GameDownloader* GameDownloaderManager::GetDownloader(const std::string& gamePackName) const {
  const std::string key = ContentPath::ToLower(gamePackName);
  for (const auto& [name, downloader] : _downloaders)
    if (name == key) return downloader.Get();
  return nullptr;
}

int GameDownloaderManager::DownloadingCount() const {
  return static_cast<int>(std::count_if(_downloaders.begin(), _downloaders.end(), [](const auto& e) {
    GameDownloader* d = e.second.Get();
    return d && d->IsDownload;
  }));
}

void GameDownloaderManager::StartChecking() {
  if (mIsRunning) return;
  mIsRunning = true;
  StartCoroutine(CheckTasks());
}

Engine::Routine GameDownloaderManager::CheckTasks() {
  for (;;) {
    // Finished downloads count until their object goes; size checks never count.
    const int count = DownloadingCount();
    if (count < MAX_WORKER)
      for (int started = 0; started < MAX_WORKER - count && !_taksQueue.empty(); ++started) {
        TaskInfo task = std::move(_taksQueue.front());
        _taksQueue.pop_front();
        task.Start();
      }
    const Engine::WaitForSeconds& second = G::OneSecond;
    co_await second;
    // Entries whose object was destroyed elsewhere are dropped; at most one finished one goes.
    std::erase_if(_downloaders, [](const auto& e) { return !e.second; });
    auto done = std::find_if(_downloaders.begin(), _downloaders.end(), [](const auto& e) { return e.second->IsDone; });
    if (done != _downloaders.end()) {
      Engine::Destroy(done->second->gameObject());
      _downloaders.erase(done);
    }
    // Idle once nothing waits and no downloader runs or waits to be removed (the
    // system stopped with runs just started, whose objects then stayed for good).
    // The loop ends here, so that a task added from now on starts a new one.
    const bool busy = std::any_of(_downloaders.begin(), _downloaders.end(), [](const auto& e) {
      GameDownloader* d = e.second.Get();
      return d && (d->IsDone || d->CurrentState != GameDownloader::emState::None);
    });
    if (!busy && _taksQueue.empty()) {
      mIsRunning = false;
      co_return;
    }
  }
}

void GameDownloaderManager::OnDestroy() {
  MonoSingleton<GameDownloaderManager>::OnDestroy();
  for (auto& [name, downloader] : _downloaders)
    if (GameDownloader* d = downloader.Get()) d->CancelDownload();
}
