#pragma once
// Background hot-fix packages: a catalogue names a zip on a server and a Lua
// command; the package is fetched and unpacked while the app runs and, at the
// next start, moved into the content folder before its command runs in the
// container's Lua environment. The tasks are kept in
// "AssetBundle/background/task_info.json" (docs/architecture.md,
// "content/hotfix").
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "content/paths/JsonRecord.h"
#include "engine/core/EnumNames.h"
#include "engine/core/PerRun.h"
#include "engine/routine/Routine.h"
#include "framework/core/MonoSingleton.h"

namespace TAVRO {

class BackgroundResManager : public MonoSingleton<BackgroundResManager> {
  ARBO_TYPE(BackgroundResManager, Engine::MonoBehaviour)
 public:
  // Runs one text in the container's Lua environment.
  using LuaExecutor = std::function<void(const std::string& action)>;

  class BackgroundDownloadTask : public std::enable_shared_from_this<BackgroundDownloadTask> {
   public:
    enum class TaskState : int32_t {
      ToBeDownloaded = 0,
      ToBeUncompressed = 1,
      ToBeCopied = 2,
      ToBeExecuted = 3,
      Finished = 4,
    };
    friend constexpr auto EnumNamesOf(TaskState) {
      using enum TaskState;
      return Engine::EnumTable<TaskState>({{ToBeDownloaded, "ToBeDownloaded"},
                                           {ToBeUncompressed, "ToBeUncompressed"},
                                           {ToBeCopied, "ToBeCopied"},
                                           {ToBeExecuted, "ToBeExecuted"},
                                           {Finished, "Finished"}});
    }

    // The package's server folder: its URL up to and with the last "/".
    std::string url;
    // MD5 of the fetched package file, 32 upper-case hex digits; empty until the fetch.
    std::string md5;
    std::string luaCmd;
    // The package's file name: what follows the last "/" of its URL.
    std::string fileName;
    // Local times as "yyyyMMddHHmmss".
    std::string downloadedTime;
    std::string deployedTime;
    TaskState _state = TaskState::ToBeDownloaded;

    // Not stored: a step failed during this run.
    bool isErrorExist = false;
    // Not stored: failed step runs during this run; at MAX_ATTEMPTS_PER_RUN the
    // task rests until the next run.
    int failedAttempts = 0;
    // Not stored: a routine is working on the task.
    bool busy = false;

    static auto JsonFields() {
      using T = BackgroundDownloadTask;
      return std::make_tuple(JsonRecord::Field("url", &T::url), JsonRecord::Field("md5", &T::md5),
                             JsonRecord::Field("luaCmd", &T::luaCmd), JsonRecord::Field("fileName", &T::fileName),
                             JsonRecord::Field("downloadedTime", &T::downloadedTime),
                             JsonRecord::Field("deployedTime", &T::deployedTime),
                             JsonRecord::Field("_state", &T::_state));
    }

    TaskState state() const { return _state; }
    // Logs "<old> -> <new>" at info level, then stores the state.
    void SetState(TaskState value);
    // "ToBeCopied"; the number for a value outside the list.
    static std::string StateName(TaskState value);

    // The package's full URL; tasks are told apart by it.
    std::string FullUrl() const { return url + fileName; }
    // The task's own folders and files below BG_RES_ROOT; "" when a name is refused.
    std::string TaskFolder() const;
    std::string FileFullName() const;
    std::string WaitingFolder() const;
    // Present from the start of a deploy until its end is saved.
    std::string DeployMarker() const;

    // Works through the steps until the state is stopAt or a step fails.
    Engine::Routine Run(TaskState stopAt, bool skipError);
    Engine::Routine Download();
    Engine::Routine Uncompress();
    Engine::Routine CopyToDest();
    Engine::Routine ExecuteCommand();
    // True when the package file is there with the recorded MD5; otherwise the
    // task goes back to ToBeDownloaded (a changed file is deleted).
    bool CheckFileStateRight();
    // Work a pass does: a state before ToBeCopied or ToBeExecuted, and attempts left.
    bool HasWork() const;

   private:
    using Self = std::shared_ptr<BackgroundDownloadTask>;
    static Engine::Routine RunOf(Self self, TaskState stopAt, bool skipError);
    static Engine::Routine DownloadOf(Self self);
    static Engine::Routine UncompressOf(Self self);
    static Engine::Routine CopyToDestOf(Self self);
    static Engine::Routine ExecuteCommandOf(Self self);
    // Marks the step failed for this run.
    void Failed();
    // Removes the package file, its partial file and the deploy marker.
    void RemovePackage() const;
  };

  using TaskState = BackgroundDownloadTask::TaskState;
  using TaskPtr = std::shared_ptr<BackgroundDownloadTask>;

  // The stored list of tasks, in the order they were queued.
  class BGDTasks {
   public:
    JsonRecord::List<TaskPtr> tasks = std::vector<TaskPtr>{};

    static auto JsonFields() { return std::make_tuple(JsonRecord::Field("tasks", &BGDTasks::tasks)); }

    size_t Count() const { return List().size(); }
    bool IsReadOnly() const { return false; }
    const TaskPtr& operator[](size_t index) const { return List().at(index); }
    void Set(size_t index, TaskPtr task) { List().at(index) = std::move(task); }
    void Add(TaskPtr task) { List().push_back(std::move(task)); }
    void Insert(size_t index, TaskPtr task);
    bool Remove(const TaskPtr& task);
    void RemoveAt(size_t index);
    void Clear() { List().clear(); }
    bool Contains(const TaskPtr& task) const { return IndexOf(task) >= 0; }
    // -1 when absent.
    long IndexOf(const TaskPtr& task) const;
    void CopyTo(std::vector<TaskPtr>& array, size_t arrayIndex) const;
    std::vector<TaskPtr>::const_iterator begin() const { return List().begin(); }
    std::vector<TaskPtr>::const_iterator end() const { return List().end(); }
    void SetData(std::vector<TaskPtr> data) { tasks = std::move(data); }

   private:
    std::vector<TaskPtr>& List();
    const std::vector<TaskPtr>& List() const;
  };

  // The background folder, writable data folder + "/AssetBundle/background/",
  // and the task file in it; fixed when the manager is created.
  static inline Engine::PerRun<std::string> BG_RES_ROOT;
  static inline Engine::PerRun<std::string> TASK_INFO_FILE;
  static inline const std::string TASK_INFO_FILE_NAME = "task_info.json";
  // The shared parent of the tasks' waiting folders, below BG_RES_ROOT.
  static inline const std::string UNZIPPED_FOLDER_NAME = "unzipped";
  // Failed step runs of one task in one run before it rests until the next run.
  static constexpr int MAX_ATTEMPTS_PER_RUN = 5;
  // Unpacked bytes one package may hold.
  static constexpr uint64_t MAX_UNPACKED_SIZE = uint64_t{1} << 30;

  static void SetLuaExecutor(LuaExecutor action);
  // Queues the package at url (https, or http from this machine) with its Lua
  // command, unless a task of the same full URL exists. Not saved here.
  static void AddTask(const std::string& url, const std::string& infoLuaCmd);
  // Starts a pass over the tasks unless one is running (it reaches new tasks too).
  static void Run();
  // Routine: deploys the tasks an earlier run left ready and runs their commands.
  static Engine::Routine CheckTaskFinished();

  // A task has work for a pass.
  bool HasTaskToRun() const;
  bool IsPassRunning() const { return mPass.IsRunning(); }
  const BGDTasks& GetTasks() const { return tasks; }
  // Creates BG_RES_ROOT when missing and replaces the task file in one step;
  // false (logged, the old file whole) when it cannot be written.
  bool Save();
  // Save, when the tasks changed since the file was read or written last.
  bool SaveIfChanged();
  // Whether the URL may carry a package: https, or http to 127.0.0.1, localhost or [::1].
  static bool IsAllowedUrl(const std::string& url, std::string& reason);

 protected:
  void Awake() override;
  // Reads the task file when it exists.
  void Init() override;

 private:
  Engine::Routine RunYield();
  std::string StoredText() const;

  BGDTasks tasks;
  LuaExecutor luaExecutor;
  Engine::RoutineHandle mPass;
  std::string mSavedText;  // the tasks as the file holds them
};

}  // namespace TAVRO
