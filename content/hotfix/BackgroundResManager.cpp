/*
 * Drives queued packages through download, unpacking, deploy and command, one state per step, and
 * writes the task list to disk after a step changes it so that a restart resumes there. RunYield
 * takes tasks as far as ToBeCopied and also retries commands left at ToBeExecuted;
 * CheckTaskFinished alone starts the deploy of tasks waiting at ToBeCopied. Both go through RunOf,
 * which picks the step by state, saves and counts failures. Awake must set the paths before Init
 * reads the list. The busy mark keeps the two routines from working on the same task at once.
 */
#include "content/hotfix/BackgroundResManager.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>

#include "content/paths/Common.h"
#include "content/paths/ContentPath.h"
#include "content/paths/Platform.h"
#include "content/paths/SimpleJsonWriter.h"
#include "content/downloads/WebRequestDownload.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/net/UrlTrust.h"
#include "engine/storage/AtomicFile.h"
#include "framework/files/CryptUtils.h"
#include "framework/helpers/Extensions.h"
#include "framework/core/G.h"
#include "framework/core/LocalClock.h"
#include "framework/files/ZipHelper.h"

namespace TAVRO {

namespace {

namespace fs = std::filesystem;
using Engine::Log;
using Task = BackgroundResManager::BackgroundDownloadTask;
using State = Task::TaskState;

const std::string kClass = "BackgroundResManager";

std::string Now() { return HollinMain::Extensions::GetTavroDateString(LocalClock::Now()); }

// The path of name below the background folder; "" (logged) when refused.
std::string BelowRoot(const std::string& name) {
  std::string out;
  ContentPath::Join(BackgroundResManager::BG_RES_ROOT, name, out);
  return out;
}

// The status is taken without following links, so a link to a folder is not a folder here and
// ClearFolder leaves it alone. A missing path or a failed query also gives false.
bool IsFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(fs::symlink_status(path, ec));
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::exists(fs::symlink_status(path, ec));
}

// A missing file is no error, and a failed removal is dropped silently; callers cannot rely on the
// file being gone.
void RemoveFile(const std::string& path) {
  std::error_code ec;
  if (!path.empty()) fs::remove(path, ec);
}

void ClearFolder(const std::string& path) {
  if (IsFolder(path)) HollinMain::Extensions::DeleteDirectory(path);
}

// Every file of the waiting folder lands inside the content folder, and none in
// the background folder, whose task file and packages the archive must not touch.
bool CheckDeployable(const std::string& waiting, const std::string& what) {
  // The whole tree is checked before anything moves, so a refused package leaves the content
  // folder untouched. CopyToDestOf checks again because the deploy may happen in a later run than
  // the unpacking.
  const std::string content = Common::PATH();
  std::error_code ec;
  for (fs::recursive_directory_iterator it(waiting, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code entryError;
    const fs::file_status status = it->symlink_status(entryError);
    const std::string relative = it->path().lexically_relative(waiting).generic_string();
    // Compares the first path segment only: "background/a.txt" and a plain file "background" are
    // refused, while "background2/a.txt" and "ui/background/a.txt" pass.
    if (relative.substr(0, relative.find('/')) == "background") {
      Log::Error(kClass + ": " + what + " would write into the background folder: " + relative);
      return false;
    }
    if (fs::is_directory(status)) continue;
    // Links end up here as well, because symlink_status reports the link itself and not what it
    // points to.
    if (!fs::is_regular_file(status)) {
      Log::Error(kClass + ": " + what + " holds something other than a file: " + relative);
      return false;
    }
    std::string target;
    if (!ContentPath::Join(content, relative, target)) return false;
  }
  // A listing error ends the loop just as the last entry does; without this test a half-read
  // folder would pass as fully checked.
  if (ec) {
    Log::Error(kClass + ": cannot list " + waiting + ": " + ec.message());
    return false;
  }
  return true;
}

// Temporary files of a save that a killed process never renamed.
void RemoveLeftovers(const std::string& path) {
  const fs::path file(path);
  const std::string prefix = file.filename().string() + ".tmp";
  std::error_code ec;
  for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().rfind(prefix, 0) == 0) RemoveFile(it->path().string());
}

// A task file that is not the record is kept for a person to look at, never overwritten.
void KeepAside(const std::string& path, const std::string& reason) {
  const std::string aside = path + ".corrupt";
  std::error_code ec;
  fs::rename(path, aside, ec);
  if (ec)
    Log::Error(kClass + ": " + path + " cannot be read (" + reason + ") nor moved aside: " +
               ec.message() + "; the task list starts empty");
  else
    Log::Error(kClass + ": " + path + " cannot be read (" + reason + "); kept as " + aside +
               ", the task list starts empty");
}

// Clears the busy mark however the routine ends (finished, stopped, thrown).
struct BusyMark {
  // Holding the pointer keeps the task alive until the mark is cleared. Copying is deleted because
  // the first copy destroyed would clear the mark while the routine still works.
  std::shared_ptr<Task> task;
  explicit BusyMark(std::shared_ptr<Task> t) : task(std::move(t)) { task->busy = true; }
  ~BusyMark() { task->busy = false; }
  BusyMark(const BusyMark&) = delete;
  BusyMark& operator=(const BusyMark&) = delete;
};

}  // namespace

// ---------------------------------------------------------------- the task

void Task::SetState(TaskState value) {
  Log::Info(StateName(_state) + " -> " + StateName(value));
  _state = value;
}

std::string Task::StateName(TaskState value) { return Engine::EnumNames<TaskState>::ToString(value); }

// Each task keeps its files under a folder named after the MD5 of its full URL,
// so packages of the same file name from different folders never meet.
std::string Task::TaskFolder() const { return BelowRoot(CryptUtils::Md5(FullUrl())); }

std::string Task::FileFullName() const {
  const std::string folder = TaskFolder();
  std::string out;
  if (!folder.empty()) ContentPath::Join(folder, fileName, out);
  return out;
}

// Lies under the shared "unzipped" folder and outside TaskFolder, so RemovePackage can delete the
// zip without losing unpacked files that still have to be moved.
std::string Task::WaitingFolder() const {
  return BelowRoot(BackgroundResManager::UNZIPPED_FOLDER_NAME + "/" + CryptUtils::Md5(FullUrl()));
}

// A sibling of the task's folder, not a file in it: the marker has to outlive RemovePackage, which
// CopyToDestOf calls before RunOf has saved the new state.
std::string Task::DeployMarker() const { return BelowRoot(CryptUtils::Md5(FullUrl()) + ".deploying"); }

bool Task::HasWork() const {
  // ToBeCopied is left out on purpose: such a task waits for CheckTaskFinished, and counting it as
  // work would keep RunYield looping.
  const bool pending = _state == State::ToBeDownloaded || _state == State::ToBeUncompressed ||
                       _state == State::ToBeExecuted;
  return pending && failedAttempts < BackgroundResManager::MAX_ATTEMPTS_PER_RUN;
}

// These wrappers pass a shared pointer by value into the coroutine, which keeps the task alive
// across each co_await even if the list drops it. The task must therefore already be owned by a
// shared_ptr, or shared_from_this throws.
Engine::Routine Task::Run(TaskState stopAt, bool skipError) { return RunOf(shared_from_this(), stopAt, skipError); }
Engine::Routine Task::Download() { return DownloadOf(shared_from_this()); }
Engine::Routine Task::Uncompress() { return UncompressOf(shared_from_this()); }
Engine::Routine Task::CopyToDest() { return CopyToDestOf(shared_from_this()); }
Engine::Routine Task::ExecuteCommand() { return ExecuteCommandOf(shared_from_this()); }

Engine::Routine Task::RunOf(Self self, TaskState stopAt, bool skipError) {
  using Step = Engine::Routine (*)(Self);
  // By state: ToBeDownloaded .. ToBeExecuted.
  static constexpr Step kSteps[] = {&DownloadOf, &UncompressOf, &CopyToDestOf, &ExecuteCommandOf};
  // Covers the whole routine, including the frames it spends suspended inside a step.
  BusyMark mark(self);
  for (;;) {
    if (self->state() == stopAt) {
      Engine::NextFrame frame;
      co_await frame;
      co_return;
    }
    // With skipError set, a task that already failed in this run is left as it is; without it, the
    // task is tried again up to the attempt limit.
    if (self->isErrorExist && skipError) co_return;
    const auto index = static_cast<int32_t>(self->state());
    if (index < 0 || index >= static_cast<int32_t>(std::size(kSteps))) co_return;  // finished, or unknown
    if (self->failedAttempts >= BackgroundResManager::MAX_ATTEMPTS_PER_RUN) co_return;
    const State before = self->state();
    Engine::Routine step = kSteps[index](self);
    co_await step;
    // Looked up again after the wait, since the manager may have gone while the step was
    // suspended. The save comes before the marker is removed: if the process dies in between, the
    // file says ToBeExecuted and the leftover marker does no harm. In the opposite order, a stop
    // would leave ToBeCopied with neither folder nor marker, and a finished deploy would be
    // repeated.
    BackgroundResManager* manager = BackgroundResManager::Instance();
    if (!manager || !manager->SaveIfChanged()) co_return;
    // Deployed and saved: a restart no longer needs the marker to tell.
    if (self->state() == State::ToBeExecuted || self->state() == State::Finished) RemoveFile(self->DeployMarker());
    // A failed step waits for the next round of the pass instead of running again at once.
    if (self->state() <= before) {
      // Success is a higher state than before. An unpacking that goes from 1 to 2 continues the
      // loop; one that stays at 1 or falls back to 0 counts as a failed attempt.
      ++self->failedAttempts;
      co_return;
    }
  }
}

Engine::Routine Task::DownloadOf(Self self) {
  const std::string full = self->FullUrl();
  std::string reason;
  // AddTask has checked the URL already, but a task read from the task file has not passed through
  // AddTask. As with the other early returns here, the unchanged state is what tells RunOf that
  // the step failed.
  if (!BackgroundResManager::IsAllowedUrl(full, reason)) {
    Log::Error(kClass + ": refused the package " + Log::Quote(full) + ": " + reason);
    co_return;
  }
  const std::string folder = self->TaskFolder(), file = self->FileFullName();
  if (folder.empty() || file.empty()) co_return;  // the join logged why
  auto download = std::make_unique<WebRequestDownload>(self->url);
  download->httpsRedirectsOnly = true;  // the package carries Lua code
  download->trustedHopsOnly = true;
  Engine::Routine fetch = download->StartYield(folder, self->fileName, 0, {}, {}, G::SPEED_LIMITATION);
  co_await fetch;
  if (download->errorCode.load() != ErrorCodeEnum::None) co_return;
  // Taken from the file as it landed on disk. CheckFileStateRight compares with this value after a
  // failed unpacking to tell whether the package has changed since.
  const std::optional<std::string> sum = CryptUtils::Md5FromFile(file);
  if (!sum) co_return;
  self->md5 = *sum;
  self->downloadedTime = Now();
  self->SetState(State::ToBeUncompressed);
}

Engine::Routine Task::UncompressOf(Self self) {
  const std::string waiting = self->WaitingFolder(), file = self->FileFullName();
  bool ok = !waiting.empty() && !file.empty();
  if (ok) {
    // What a killed unpacking left, or a deploy that was given up, goes first.
    ClearFolder(waiting);
    // A stale marker next to a missing waiting folder would make CopyToDestOf believe that the
    // deploy had finished.
    RemoveFile(self->DeployMarker());
    // The limit is 1 << 30, or 1,073,741,824 unpacked bytes. The content check runs only after a
    // complete unpacking.
    ok = ZipHelper::UnzipFile(file, waiting, BackgroundResManager::MAX_UNPACKED_SIZE) &&
         CheckDeployable(waiting, "the package " + self->FullUrl());
  }
  if (ok) {
    self->SetState(State::ToBeCopied);
  } else {
    ClearFolder(waiting);
    // Decides where the retry starts: an intact zip leaves the state at ToBeUncompressed, a
    // missing or changed one sets it back to ToBeDownloaded.
    self->CheckFileStateRight();
    self->isErrorExist = true;
  }
  Engine::NextFrame frame;
  co_await frame;
}

bool Task::CheckFileStateRight() {
  const std::string file = FileFullName();
  std::error_code ec;
  if (file.empty() || !fs::is_regular_file(fs::symlink_status(file, ec))) {
    SetState(State::ToBeDownloaded);
    return false;
  }
  const std::optional<std::string> sum = CryptUtils::Md5FromFile(file);
  // A file that cannot be read has no digest and is treated like a changed one: it is deleted and
  // fetched again.
  if (sum && *sum == md5) return true;
  SetState(State::ToBeDownloaded);
  RemoveFile(file);
  return false;
}

Engine::Routine Task::CopyToDestOf(Self self) {
  const std::string waiting = self->WaitingFolder(), marker = self->DeployMarker();
  const std::string what = "the package " + self->FullUrl();
  bool deployed = false;
  // Three cases: a waiting folder means files are still to be moved, a marker without the folder
  // means that all were moved, and neither means that the package must be unpacked again.
  if (IsFolder(waiting)) {
    std::string error;
    if (!CheckDeployable(waiting, what)) {
      ClearFolder(waiting);
      self->SetState(State::ToBeUncompressed);
      self->isErrorExist = true;
    } else if (!Engine::AtomicFile::Write(marker, "", error)) {
      Log::Error(kClass + ": cannot begin the deploy of " + what + ": " + error);
      // Without a marker no file is moved, because a later stop could not be told from a lost
      // waiting folder. The state stays ToBeCopied.
      self->isErrorExist = true;
    } else if (HollinMain::Extensions::MoveDirectory(waiting, Common::PATH())) {
      deployed = true;
    } else {
      // The files not yet moved stay in the waiting folder for the next attempt.
      Log::Error(kClass + ": the deploy of " + what + " stopped before its end");
      // The state stays ToBeCopied and the error flag is not stored, so a later run picks the
      // deploy up with the files that remain.
      self->isErrorExist = true;
    }
  } else if (Exists(marker)) {
    // The waiting folder goes only after its last file moved: the deploy ended
    // before a stop that came ahead of the save.
    Log::Info(kClass + ": " + what + " was deployed before the last stop");
    deployed = true;
  } else {
    self->SetState(State::ToBeUncompressed);
    self->isErrorExist = true;
  }
  if (deployed) {
    self->deployedTime = Now();
    self->SetState(State::ToBeExecuted);
  }
  // Runs after failures too. A task set back to ToBeUncompressed then finds no zip, and
  // CheckFileStateRight sends it on to ToBeDownloaded for a fresh fetch.
  self->RemovePackage();
  Engine::NextFrame frame;
  co_await frame;
}

Engine::Routine Task::ExecuteCommandOf(Self self) {
  // An empty command counts as run, so the task goes straight to Finished.
  bool ran = true;
  std::string reason;
  // The task file can be written by more than this manager: its command runs only
  // for a package whose source passes the rule now, too.
  if (!self->luaCmd.empty() && !BackgroundResManager::IsAllowedUrl(self->FullUrl(), reason)) {
    Log::Error(kClass + ": refused the command of " + self->FullUrl() + ": " + reason);
    ran = false;
  } else if (!self->luaCmd.empty()) {
    BackgroundResManager* manager = BackgroundResManager::Instance();
    // Copied: the command may install another executor.
    LuaExecutor executor = manager ? manager->luaExecutor : LuaExecutor();
    if (!executor) {
      Log::Warning(kClass + ": no Lua executor for the command of " + self->FullUrl());
      ran = false;
    } else {
      // An exception becomes a failed attempt and does not leave the routine. The state is saved
      // only after this step, so a process stopped in between runs the command again at the next
      // start.
      try {
        executor(self->luaCmd);
      } catch (const std::exception& e) {
        Log::Error(kClass + ": the command of " + self->FullUrl() + " failed: " + e.what());
        ran = false;
      } catch (...) {
        Log::Error(kClass + ": the command of " + self->FullUrl() + " failed");
        ran = false;
      }
    }
  }
  if (ran)
    self->SetState(State::Finished);
  else
    self->isErrorExist = true;
  Engine::NextFrame frame;
  co_await frame;
}

void Task::RemovePackage() const {
  const std::string folder = TaskFolder();
  if (IsFolder(folder)) HollinMain::Extensions::DeleteDirectory(folder);
}

// ---------------------------------------------------------------- the list

std::vector<BackgroundResManager::TaskPtr>& BackgroundResManager::BGDTasks::List() {
  // The stored list can be unset; writing access creates it, while the const overload below hands
  // out a shared empty list and changes nothing.
  if (!tasks) tasks.emplace();
  return *tasks;
}

const std::vector<BackgroundResManager::TaskPtr>& BackgroundResManager::BGDTasks::List() const {
  static const std::vector<TaskPtr> kNone;
  return tasks ? *tasks : kNone;
}

void BackgroundResManager::BGDTasks::Insert(size_t index, TaskPtr task) {
  std::vector<TaskPtr>& list = List();
  // An index equal to the size is allowed and appends.
  if (index > list.size()) throw std::out_of_range("BGDTasks.Insert: index beyond the list");
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(task));
}

bool BackgroundResManager::BGDTasks::Remove(const TaskPtr& task) {
  const long index = IndexOf(task);
  if (index < 0) return false;
  RemoveAt(static_cast<size_t>(index));
  return true;
}

void BackgroundResManager::BGDTasks::RemoveAt(size_t index) {
  std::vector<TaskPtr>& list = List();
  if (index >= list.size()) throw std::out_of_range("BGDTasks.RemoveAt: index beyond the list");
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
}

long BackgroundResManager::BGDTasks::IndexOf(const TaskPtr& task) const {
  const std::vector<TaskPtr>& list = List();
  // Compares pointers, not URLs: a second task object for the same package is not found.
  auto it = std::find(list.begin(), list.end(), task);
  return it == list.end() ? -1 : static_cast<long>(it - list.begin());
}

void BackgroundResManager::BGDTasks::CopyTo(std::vector<TaskPtr>& array, size_t arrayIndex) const {
  const std::vector<TaskPtr>& list = List();
  // The first test keeps the subtraction from wrapping below zero. With 5 slots, start index 3 and
  // 3 tasks, 5 - 3 = 2 is less than 3, so it throws before anything is copied.
  if (arrayIndex > array.size() || array.size() - arrayIndex < list.size())
    throw std::out_of_range("BGDTasks.CopyTo: the array is too short");
  std::copy(list.begin(), list.end(), array.begin() + static_cast<std::ptrdiff_t>(arrayIndex));
}

// ---------------------------------------------------------------- the manager

const Engine::TypeInfo& BackgroundResManager::StaticType() {
  static const auto& t =
      Engine::TypeBuilder<BackgroundResManager>("BackgroundResManager", "TAVRO.BackgroundResManager").Done();
  return t;
}

void BackgroundResManager::Awake() {
  // Assigned ahead of the base class's Awake, because Init and the path helpers read these values.
  BG_RES_ROOT = Platform::PERSISTENT_DATA_PATH() + "/" + Common::ROOT_FOLDER_NAME + "/background/";
  TASK_INFO_FILE = BG_RES_ROOT + TASK_INFO_FILE_NAME;
  MonoSingleton<BackgroundResManager>::Awake();
}

void BackgroundResManager::Init() {
  RemoveLeftovers(TASK_INFO_FILE);
  std::error_code ec;
  if (fs::exists(TASK_INFO_FILE.Value(), ec)) {
    std::ifstream in(TASK_INFO_FILE, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad()) {
      KeepAside(TASK_INFO_FILE, "unreadable");
    } else {
      // Strips the three-byte UTF-8 byte order mark before the text is parsed.
      if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
      try {
        const JsonRecord::Json json = JsonRecord::Parse(text);
        // Filled apart from the live list and moved over only when every field was read; an
        // exception halfway leaves no partial list behind.
        BGDTasks read;
        if (!json.is_null()) JsonRecord::ReadFields(json, read, "");
        tasks = std::move(read);
      } catch (const std::exception& e) {
        KeepAside(TASK_INFO_FILE, e.what());
      }
    }
  }
  if (!tasks.tasks) tasks.tasks.emplace();
  for (const TaskPtr& task : tasks)
    if (task->state() < TaskState::ToBeDownloaded || task->state() > TaskState::Finished)
      Log::Warning(kClass + ": the task " + task->FullUrl() + " has the unknown state " +
                   Task::StateName(task->state()) + "; it is left alone");
  // Holds the list as this code writes it, not the file's own bytes, so a mere difference in
  // formatting does not cause a save.
  mSavedText = StoredText();
}

void BackgroundResManager::SetLuaExecutor(LuaExecutor action) {
  // Without a manager the executor is dropped, so this has to be called once the manager exists.
  // An empty one makes commands fail with a warning until another is set.
  if (BackgroundResManager* manager = Instance()) manager->luaExecutor = std::move(action);
}

bool BackgroundResManager::IsAllowedUrl(const std::string& url, std::string& reason) {
  reason = Engine::UrlTrust::Check(url);
  if (reason.empty()) return true;
  reason += "; hot-fix packages come only over " + std::string(Engine::UrlTrust::kRule);
  return false;
}

void BackgroundResManager::AddTask(const std::string& url, const std::string& infoLuaCmd) {
  if (url.empty()) return;
  // Splits after the last slash: "a/b.zip" gives the folder "a/" and the file name "b.zip". Joined
  // again by FullUrl, they yield the exact URL that the duplicate check compares.
  const size_t slash = url.rfind('/');
  const std::string fileName = slash == std::string::npos ? url : url.substr(slash + 1);
  if (fileName.empty()) {
    Log::Warning(kClass + ".AddTask: " + Log::Quote(url) + " names no file; nothing queued");
    return;
  }
  std::string reason;
  if (!IsAllowedUrl(url, reason)) {
    Log::Error(kClass + ".AddTask: refused " + Log::Quote(url) + ": " + reason);
    return;
  }
  // Checked at queueing, so that a name that cannot become a local file is refused here and does
  // not use up download attempts.
  if (reason = ContentPath::CheckName(fileName); !reason.empty()) {
    Log::Error(kClass + ".AddTask: refused the file name \"" + Log::Quote(fileName) + "\" of " + Log::Quote(url) + ": " + reason);
    return;
  }
  BackgroundResManager* manager = Instance();
  if (!manager) return;
  // Finished tasks stay in the list and count too, so the same URL is never queued twice, even
  // with a different command.
  for (const TaskPtr& task : manager->tasks)
    if (task->FullUrl() == url) return;
  auto task = std::make_shared<Task>();
  task->url = url.substr(0, slash + 1);
  task->fileName = fileName;
  task->luaCmd = infoLuaCmd;
  manager->tasks.Add(std::move(task));
}

void BackgroundResManager::Run() {
  BackgroundResManager* manager = Instance();
  if (!manager || manager->mPass.IsRunning()) return;
  manager->mPass = manager->StartCoroutine(manager->RunYield());
}

bool BackgroundResManager::HasTaskToRun() const {
  return std::any_of(tasks.begin(), tasks.end(), [](const TaskPtr& task) { return task->HasWork(); });
}

Engine::Routine BackgroundResManager::RunYield() {
  while (HasTaskToRun()) {
    // By index: a task queued meanwhile is reached in this walk.
    for (size_t i = 0; i < tasks.Count(); ++i) {
      // A copy of the pointer, because a task added during the wait can reallocate the list and
      // leave a reference dangling.
      const TaskPtr task = tasks[i];
      if (task->busy || !task->HasWork()) continue;
      Engine::Routine run = task->Run(TaskState::ToBeCopied, false);
      co_await run;
      // A list that cannot be written ends the pass; a later call of Run starts a new one.
      if (!SaveIfChanged()) co_return;
    }
    // Avoids a useless last wait. A lone task whose download keeps failing gets five rounds with
    // four waits between them, then reaches the attempt limit and the pass ends.
    if (!HasTaskToRun()) break;
    Engine::WaitForSeconds wait = G::FiveSeconds;
    co_await wait;
  }
}

Engine::Routine BackgroundResManager::CheckTaskFinished() {
  for (size_t i = 0;; ++i) {
    BackgroundResManager* manager = Instance();
    if (!manager || i >= manager->tasks.Count()) break;
    const TaskPtr task = manager->tasks[i];
    // Tasks at ToBeExecuted are passed over here; RunYield retries their commands.
    if (task->busy || task->state() != TaskState::ToBeCopied) continue;
    Engine::Routine run = task->Run(TaskState::Finished, true);
    co_await run;
    manager = Instance();
    if (!manager || !manager->SaveIfChanged()) co_return;
  }
  Engine::NextFrame frame;
  co_await frame;
}

std::string BackgroundResManager::StoredText() const {
  std::optional<std::string> text;
  SimpleJsonWriter::WriteToString(tasks, text);
  return text.value_or("");
}

bool BackgroundResManager::Save() {
  const std::string text = StoredText();
  if (text.empty()) return false;  // the writer logged why
  if (BG_RES_ROOT.empty()) {
    Log::Error(kClass + ".Save: no background folder");
    return false;
  }
  std::error_code ec;
  fs::create_directories(BG_RES_ROOT.Value(), ec);
  if (ec) {
    Log::Error(kClass + ".Save: cannot create " + BG_RES_ROOT + ": " + ec.message());
    return false;
  }
  if (!ContentPath::AllowsWrite(kClass + ".Save", TASK_INFO_FILE, Common::PATH())) return false;
  std::string error;
  if (!Engine::AtomicFile::Write(TASK_INFO_FILE, text, error)) {
    Log::Error(kClass + ".Save: " + error);
    return false;
  }
  // Updated only after a successful write, so the next SaveIfChanged tries again after a failed
  // one.
  mSavedText = text;
  return true;
}

// Comparing the full text catches a change to any stored field without a dirty flag, while busy,
// failedAttempts and isErrorExist, which are not stored, cause no write. True also means that
// there was nothing to save.
bool BackgroundResManager::SaveIfChanged() { return StoredText() == mSavedText || Save(); }

}  // namespace TAVRO
