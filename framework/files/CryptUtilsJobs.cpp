/*
 * Runs MD5 and LZMA work as background jobs and hands each end back through a polling component. A
 * start function creates the object, fills in the callback and the labels, and starts the worker
 * last. The job writes its outcome into state it shares with the worker and then raises a flag.
 * Update asks for the outcome each frame; once there is one, it destroys the object, logs a
 * failure and runs the callback.
 */
#include "framework/files/CryptUtilsJobs.h"

#include <exception>

#include "engine/core/BackgroundJobs.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

// ---- worker

void CryptWorker::Start(std::function<void(Outcome&)> work) {
  // Before this line there is no shared state, which is why IsAlive and TakeOutcome test for null.
  // The job captures the pointer and not this, so it never reaches into a destroyed component. One
  // Start per worker: mTaken is not reset here.
  mShared = std::make_shared<Shared>();
  mJob = Engine::BackgroundJobs::Get().Run(
      Engine::JobKind::Compute, [shared = mShared, work = std::move(work)](Engine::BackgroundJobs&, const std::stop_token&) {
        // A job that throws still ends, as a failure, so its polling object hands back.
        try {
          work(shared->outcome);
        } catch (const std::exception& e) {
          // Replaces the whole outcome, so a result half filled before the throw is not handed on.
          shared->outcome = {false, "", e.what()};
        } catch (...) {
          shared->outcome = {false, "", "unknown error"};
        }
        // Must stay the last step: the release store pairs with the acquire load in IsAlive, so a
        // thread that sees the flag also sees the finished outcome.
        shared->ended.store(true, std::memory_order_release);
      });
}

bool CryptWorker::IsAlive() const { return mShared && !mShared->ended.load(std::memory_order_acquire); }

std::optional<CryptWorker::Outcome> CryptWorker::TakeOutcome() {
  if (!mShared || mTaken || IsAlive()) return std::nullopt;
  // The flag is raised inside the job's body, so the job may still be returning here; the wait
  // covers that short rest.
  mJob.Wait();
  mTaken = true;
  return std::move(mShared->outcome);
}

// ---- polling components

namespace {

// Makes the job's object in the current scene; null (and a log line) without a runtime.
template <class Job>
Job* MakeJob(const char* objectName, const char* operation) {
  // On null the start functions return at once, and the callback is not run at all.
  if (!Engine::Runtime::Exists()) {
    Engine::Log::Error(std::string("CryptUtils.") + operation + ": no engine runtime to hand the job back on");
    return nullptr;
  }
  return Engine::GameObject::Create(objectName)->AddComponent<Job>();
}

// Once the worker has ended: the object goes, a failure is logged, the callback runs.
void HandBack(Engine::Component& job, CryptWorker& worker, CryptUtils::OnFinishedDelegate& onFinished,
              const char* operation, const std::function<std::string(const CryptWorker::Outcome&)>& result) {
  auto outcome = worker.TakeOutcome();
  if (!outcome) return;
  // The lines below still use members of the job, so they rely on Destroy not freeing the
  // component at once.
  Engine::Destroy(job.gameObject());
  if (!outcome->succeeded) Engine::Log::Error(std::string("CryptUtils.") + operation + ": " + outcome->error);
  // A moved-from std::function has no specified state, hence the explicit reset. The result is
  // computed before the callback is entered, so an MD5 callback already finds its digest in
  // lastMd5Value.
  auto callback = std::move(onFinished);
  onFinished = nullptr;
  if (callback) callback(result(*outcome), outcome->succeeded);
}

}  // namespace

const Engine::TypeInfo& CryptUtils::MD5Thread::StaticType() {
  static const auto& t = Engine::TypeBuilder<MD5Thread>("MD5Thread", "CryptUtils.MD5Thread").Done();
  return t;
}

void CryptUtils::MD5Thread::Update() {
  HandBack(*this, thread, onFinished, mOperation, [](const CryptWorker::Outcome& o) {
    // Set in the order jobs are handed back, not started: when A starts before B but is handed
    // back after it, A's digest stays. A failed job leaves the value alone.
    if (o.succeeded) lastMd5Value = o.result;
    return o.succeeded ? o.result : std::string();
  });
}

const Engine::TypeInfo& CryptUtils::LZMAThread::StaticType() {
  static const auto& t = Engine::TypeBuilder<LZMAThread>("LZMAThread", "CryptUtils.LZMAThread").Done();
  return t;
}

void CryptUtils::LZMAThread::Update() {
  HandBack(*this, mThread, onFinished, mOperation, [this](const CryptWorker::Outcome&) { return mName; });
}

// ---- starting jobs (the worker starts at once, so the work is done even when
// a scene load takes the polling object before its first frame)

void CryptUtils::Md5Asyn(std::vector<uint8_t> bytes, OnFinishedDelegate onfinished) {
  auto* job = MakeJob<MD5Thread>("__MD5Thread__", "Md5Asyn");
  if (!job) return;
  job->onFinished = std::move(onfinished);
  // The bytes move into the job, so it does not depend on the caller's buffer.
  job->thread.Start([bytes = std::move(bytes)](CryptWorker::Outcome& out) {
    out.result = Md5(bytes);
    out.succeeded = true;
  });
}

void CryptUtils::Md5FromFileAsyn(const std::string& filePath, OnFinishedDelegate onfinished) {
  auto* job = MakeJob<MD5Thread>("__MD5Thread__", "Md5FromFileAsyn");
  if (!job) return;
  job->mOperation = "Md5FromFileAsyn";
  job->onFinished = std::move(onfinished);
  job->thread.Start([filePath](CryptWorker::Outcome& out) {
    auto digest = Md5OfFile(filePath, out.error);
    out.succeeded = digest.has_value();
    if (digest) out.result = *digest;
  });
}

void CryptUtils::StartLZMAJob(const std::string& inFile, const std::string& outFile, const std::string& key,
                              OnFinishedDelegate onFinished, bool compress) {
  const char* operation = compress ? "CompressFileLZMAAsyn" : "DecompressFileLZMAAsyn";
  auto* job = MakeJob<LZMAThread>("__LZMAThread__", operation);
  if (!job) return;
  job->mOperation = operation;
  job->mName = key;
  job->onFinished = std::move(onFinished);
  job->mFilePaths = {inFile, outFile};
  // The job gets its own copies of the paths, because mFilePaths goes with the component.
  job->mThread.Start([inFile, outFile, compress](CryptWorker::Outcome& out) {
    // The 0 means no limit from the caller, so only the free space bounds an asynchronous
    // unpacking.
    out.succeeded = compress ? CompressLZMA(inFile, outFile, out.error) : DecompressLZMA(inFile, outFile, 0, out.error);
  });
}

void CryptUtils::CompressFileLZMAAsyn(const std::string& inFile, const std::string& outFile, const std::string& key,
                                      OnFinishedDelegate onFinished) {
  StartLZMAJob(inFile, outFile, key, std::move(onFinished), true);
}

void CryptUtils::DecompressFileLZMAAsyn(const std::string& inFile, const std::string& outFile, const std::string& key,
                                        OnFinishedDelegate onFinished) {
  StartLZMAJob(inFile, outFile, key, std::move(onFinished), false);
}
