#include "framework/net/ImageDownloader.h"

#include "engine/core/Log.h"
#include "framework/net/CommonRequests.h"

const Engine::TypeInfo& ImageDownloader::StaticType() {
  static const auto& t = Engine::TypeBuilder<ImageDownloader>("ImageDownloader").Done();
  return t;
}

void ImageDownloader::GetOne(const std::string& url, OnTexture callback) { mQueue.push_back({url, std::move(callback)}); }

void ImageDownloader::GetAll(const std::vector<std::string>& urls, const std::vector<OnTexture>& callbacks) {
  for (size_t i = 0; i < urls.size(); ++i) GetOne(urls[i], i < callbacks.size() ? callbacks[i] : OnTexture());
}

void ImageDownloader::Update() {
  // A transfer started on an empty queue would end at once.
  if (mCurrentCount < MAX_REQUEST && !mQueue.empty()) StartCoroutine(Transfer());
}

Engine::Routine ImageDownloader::Transfer() {
  if (mQueue.empty()) co_return;
  TaskInfo task = std::move(mQueue.front());
  mQueue.pop_front();
  Engine::Log::Info("Start: " + task.url);
  std::shared_ptr<Engine::WebRequest> request = Engine::WebRequest::Get(task.url);
  ++mCurrentCount;
  // Counted down however the routine ends: done, a throwing callback, or stopped with the manager.
  struct InFlight {
    Engine::Ref<ImageDownloader> downloader;
    ~InFlight() {
      if (ImageDownloader* d = downloader.Get()) --d->mCurrentCount;
    }
  } inFlight{Engine::Ref<ImageDownloader>(this)};
  std::shared_ptr<Engine::WebRequestAsyncOperation> operation = request->SendWebRequest();
  Engine::WaitFor done(operation);
  co_await done;
  if (request->result() != Engine::WebRequestResult::Success) {
    Engine::Log::Info(request->error());
    if (OnError) OnError(*request, request->error());
    co_return;
  }
  std::shared_ptr<Engine::Texture2D> texture = CommonRequests::DecodePicture(*request);
  if (!texture) {
    // A body that is no picture is no picture: a failure, not an empty texture.
    if (OnError) OnError(*request, "Not a picture: " + task.url);
    co_return;
  }
  if (task.callback) task.callback(texture);
  if (OnDone) OnDone(*request, texture);
}
