/*
 * Chooses a download URL by testing candidates in order against the transport rule, on a worker
 * job. Start submits the job, which stores the first URL that passes and then sets mIsDone. Abort
 * and the destructor cancel the job and wait for it, because it uses this object's members.
 */
#include "content/downloads/URLVerifier.h"

#include "engine/core/Log.h"
#include "engine/net/UrlTrust.h"

namespace {

bool Refuse(const std::string& url, const std::string& why) {
  Engine::Log::Error("URLVerifier: refused \"" + Engine::Log::Quote(url) + "\" (" + Engine::Log::Quote(why) +
                     "): content downloads need " + Engine::UrlTrust::kRule);
  return false;
}

}  // namespace

URLVerifier::URLVerifier(std::vector<std::string> url_group) : url_group_(std::move(url_group)) {}

URLVerifier::~URLVerifier() {
  thread_.Cancel();
  thread_.Wait();
}

void URLVerifier::Start() {
  if (url_group_.empty()) {
    SetURL("");
    mIsDone.store(true, std::memory_order_release);
    return;
  }
  if (!thread_)
    thread_ = Engine::WorkerPool::Shared().Submit(Engine::JobKind::Compute, [this](std::stop_token) { _VerifyURLGroup(); });
}

void URLVerifier::Abort() {
  thread_.Cancel();
  thread_.Wait();
  thread_ = {};
  SetURL("");
  mIsDone.store(true, std::memory_order_release);
}

std::string URLVerifier::URL() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mURL;
}

void URLVerifier::SetURL(std::string url) {
  std::lock_guard<std::mutex> lock(mMutex);
  mURL = std::move(url);
}

void URLVerifier::_VerifyURLGroup() {
  mIsDone.store(false, std::memory_order_release);
  SetURL("");
  for (const std::string& url : url_group_) {
    if (Verify(url)) {
      SetURL(url);
      break;
    }
  }
  // The URL is stored before this release store, so an owner that sees IsDone return true reads
  // the final choice.
  mIsDone.store(true, std::memory_order_release);
}

bool URLVerifier::Verify(const std::string& url) {
  const std::string why = Engine::UrlTrust::Check(url);
  // An empty reason means the URL passed.
  return why.empty() || Refuse(url, why);
}
