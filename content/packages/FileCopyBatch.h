#pragma once
// A list of local file copies run ahead on a few pool jobs, in list order,
// while the caller walks the list and waits for each entry in turn. Each file
// is replaced atomically (temporary file, then rename), without a flush: the
// caller's own completion marker guards the batch as a whole. Main thread only;
// destroying the batch stops its jobs from taking further entries.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/WorkerPool.h"

class FileCopyBatch {
 public:
  struct Entry {
    std::string src;
    std::string dest;
  };
  // Copies are bound by the page cache, which scales with cores.
  static size_t Workers();

  // Starts its jobs on the runtime's background jobs.
  explicit FileCopyBatch(std::vector<Entry> entries);
  ~FileCopyBatch();
  FileCopyBatch(const FileCopyBatch&) = delete;
  FileCopyBatch& operator=(const FileCopyBatch&) = delete;

  size_t size() const;
  bool IsDone(size_t index) const;
  // Once done: whether dest holds the source's bytes. A failure is logged
  // here, on the main thread, the first time it is asked for.
  bool Succeeded(size_t index);

 private:
  struct Shared;
  std::shared_ptr<Shared> mShared;
  std::vector<Engine::JobHandle> mJobs;
};
