#pragma once
// Queues sub-game downloads and size checks and runs at most MAX_WORKER
// downloads at a time, one GameDownloader per game on its own object below the
// manager's; driven by the Lua scripts.
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "content/downloads/GameDownloader.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "framework/core/MonoSingleton.h"

class GameDownloaderManager : public MonoSingleton<GameDownloaderManager> {
  ARBO_TYPE(GameDownloaderManager, Engine::MonoBehaviour)
 public:
  // A task waiting for its turn (a copy of the caller's values).
  struct TaskInfo {
    std::vector<std::string> url_group;
    std::string gamePackName;
    bool isCheckDownloadSize = false;
    Engine::Ref<GameDownloader> downloader;

    // False, and nothing happens, when the downloader is gone or done (cancelled
    // while the task waited); otherwise resets it and starts the run.
    bool Start();
  };

  static constexpr int MAX_WORKER = 5;

  // Forwarded from every downloader.
  Engine::Event<GameDownloader*> OnUpdate;
  Engine::Event<GameDownloader*> OnDone;
  Engine::Event<GameDownloader*, emErrorCode, std::string> OnError;

  // A game name that is empty, ".", ".." or holds a separator is refused with an
  // error log. A new task for a game cancels and resets the game's run and
  // replaces a task of that game still waiting.
  void StartDownload(const std::vector<std::string>& url_group, const std::string& gamePackName);
  void StartDownload(const std::string& url, const std::string& gamePackName);
  void StartCheckDownloadSize(const std::vector<std::string>& url_group, const std::string& gamePackName);
  void StartCheckDownloadSize(const std::string& url, const std::string& gamePackName);
  void AddTask(const std::vector<std::string>& url_group, const std::string& gamePackName, bool isCheckDownloadSize);

  // Each makes the game's downloader when it has none.
  void CancelDownload(const std::string& gamePackName);
  void AbortDownload(const std::string& gamePackName);
  void Reset(const std::string& gamePackName);
  // Games are one folder each, so names differing only in case are one game.
  GameDownloader* GetDownloader(const std::string& gamePackName) const;
  int DownloadingCount() const;
  bool isRunning() const { return mIsRunning; }
  // Tasks not yet started.
  size_t QueuedCount() const { return _taksQueue.size(); }

 protected:
  void OnDestroy() override;

 private:
  // Lower-case game name -> downloader, in creation order.
  using Table = std::vector<std::pair<std::string, Engine::Ref<GameDownloader>>>;

  GameDownloader* CreateDownloader(const std::string& gamePackName);
  void StartChecking();
  Engine::Routine CheckTasks();
  static bool AcceptsName(const std::string& gamePackName, const char* operation);

  Table _downloaders;
  std::deque<TaskInfo> _taksQueue;
  bool mIsRunning = false;
};
