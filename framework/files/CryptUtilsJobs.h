#pragma once
// The polling components of the MD5 and LZMA jobs of CryptUtils, and the
// worker they poll.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/WorkerPool.h"
#include "engine/routine/MonoBehaviour.h"
#include "framework/files/CryptUtils.h"

// One job of the runtime's background jobs and what it hands back. The component
// polling it may be destroyed first (a scene load), so the job owns everything it
// touches and is left to finish alone; the runtime's end waits for it.
class CryptWorker {
 public:
  struct Outcome {
    bool succeeded = false;
    std::string result;
    std::string error;
  };
  CryptWorker() = default;
  CryptWorker(const CryptWorker&) = delete;
  CryptWorker& operator=(const CryptWorker&) = delete;

  void Start(std::function<void(Outcome&)> work);
  bool IsAlive() const;
  // The outcome once the worker has ended, a single time; none before and after.
  std::optional<Outcome> TakeOutcome();

 private:
  struct Shared {
    std::atomic<bool> ended{false};
    Outcome outcome;
  };
  std::shared_ptr<Shared> mShared;
  Engine::JobHandle mJob;
  bool mTaken = false;
};

class CryptUtils::MD5Thread final : public Engine::MonoBehaviour {
  ARBO_TYPE(MD5Thread, Engine::MonoBehaviour)
 public:
  CryptWorker thread;
  OnFinishedDelegate onFinished;
  const char* mOperation = "Md5Asyn";  // for the failure line

  void Update() override;
};

class CryptUtils::LZMAThread final : public Engine::MonoBehaviour {
  ARBO_TYPE(LZMAThread, Engine::MonoBehaviour)
 public:
  std::string mName;  // the caller's key, handed back
  CryptWorker mThread;
  OnFinishedDelegate onFinished;
  std::vector<std::string> mFilePaths{"", ""};  // input, output
  const char* mOperation = "DecompressFileLZMAAsyn";  // for the failure line

  void Update() override;
};
