#pragma once
// A manager that downloads queued pictures, at most MAX_REQUEST at a time and
// at most one new transfer a frame.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/net/WebRequest.h"
#include "framework/core/MonoSingleton.h"

class ImageDownloader : public MonoSingleton<ImageDownloader> {
  ARBO_TYPE(ImageDownloader, MonoSingleton<ImageDownloader>)
 public:
  using OnTexture = std::function<void(std::shared_ptr<Engine::Texture2D> texture)>;

  struct TaskInfo {
    std::string url;
    OnTexture callback;  // may be empty
  };

  static constexpr int MAX_REQUEST = 10;

  // After any failed transfer (the engine's error text), and after each picture.
  std::function<void(const Engine::WebRequest& request, const std::string& error)> OnError;
  std::function<void(const Engine::WebRequest& request, std::shared_ptr<Engine::Texture2D> texture)> OnDone;

  // Queues one picture.
  void GetOne(const std::string& url, OnTexture callback);
  // Queues each url in order with the callback at the same position (none beyond the callbacks' end).
  void GetAll(const std::vector<std::string>& urls, const std::vector<OnTexture>& callbacks);

  size_t QueuedCount() const { return mQueue.size(); }
  int CurrentCount() const { return mCurrentCount; }

  void Update() override;

 private:
  Engine::Routine Transfer();

  std::deque<TaskInfo> mQueue;
  int mCurrentCount = 0;  // transfers in flight
};
