/*
 * Copies files on background jobs that share one state block and claim entries through its atomic
 * counter. The constructor starts the jobs; a worker writes an entry's error text before its
 * state, and the main thread reads both back through IsDone and Succeeded. Destruction cancels the
 * jobs, while the shared_ptr they captured keeps the block alive for a copy still running.
 */
#include "content/packages/FileCopyBatch.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "content/paths/FileHelper.h"
#include "engine/core/BackgroundJobs.h"
#include "engine/core/Log.h"

namespace {

enum : int { kPending = 0, kCopied = 1, kFailed = 2 };

}  // namespace

struct FileCopyBatch::Shared {
  std::vector<Entry> entries;
  std::vector<std::atomic<int>> states;
  std::vector<std::string> errors;  // written by the worker before its state is stored
  std::vector<bool> reported;
  std::atomic<size_t> next{0};

  // entries must stay declared first, because the other vectors are sized from it after the move.
  // The atomics start at zero, which is kPending.
  explicit Shared(std::vector<Entry> list)
      : entries(std::move(list)), states(entries.size()), errors(entries.size()), reported(entries.size()) {}

  void Copy(size_t i) {
    const Entry& e = entries[i];
    std::string error;
    if (!FileHelper::CopyLocalFile(e.src, e.dest, false, error)) errors[i] = FileHelper::CopyFailureText(error, e.src, e.dest);
    // Release pairs with the acquire loads in IsDone and Succeeded, so a reader that sees kFailed
    // also sees the text.
    states[i].store(errors[i].empty() ? kCopied : kFailed, std::memory_order_release);
  }
};

FileCopyBatch::FileCopyBatch(std::vector<Entry> entries) : mShared(std::make_shared<Shared>(std::move(entries))) {
  // With 8 workers allowed, three entries start three jobs and an empty list starts none.
  const size_t workers = std::min(Workers(), mShared->entries.size());
  for (size_t w = 0; w < workers; ++w) {
    std::shared_ptr<Shared> shared = mShared;
    mJobs.push_back(Engine::BackgroundJobs::Get().Run(
        Engine::JobKind::Compute, [shared](Engine::BackgroundJobs&, const std::stop_token& stop) {
          while (!stop.stop_requested()) {
            const size_t i = shared->next.fetch_add(1);
            if (i >= shared->entries.size()) return;
            shared->Copy(i);
          }
        }));
  }
}

// hardware_concurrency may return 0 when the count is unknown, which gives 2 here; 16 gives 8.
size_t FileCopyBatch::Workers() { return std::clamp<size_t>(std::thread::hardware_concurrency(), 2, 8); }

FileCopyBatch::~FileCopyBatch() {
  for (auto& job : mJobs) job.Cancel();
}

size_t FileCopyBatch::size() const { return mShared->entries.size(); }

bool FileCopyBatch::IsDone(size_t index) const {
  return mShared->states[index].load(std::memory_order_acquire) != kPending;
}

bool FileCopyBatch::Succeeded(size_t index) {
  if (mShared->states[index].load(std::memory_order_acquire) != kCopied) {
    if (IsDone(index) && !mShared->reported[index]) Engine::Log::Error(mShared->errors[index]);
    mShared->reported[index] = true;
    return false;
  }
  return true;
}
