/*
 * Runs one resumable download as a coroutine begun in Start and logs its progress, a failure and
 * the end; the member mDownload keeps the download alive across the frames the wait spans.
 */
#include "content/downloads/WebRequestDownloadTest.h"

#include "content/paths/Platform.h"
#include "content/downloads/WebRequestDownload.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "framework/core/G.h"

const Engine::TypeInfo& WebRequestDownloadTest::StaticType() {
  static const auto& t = Engine::TypeBuilder<WebRequestDownloadTest>("WebRequestDownloadTest").Done();
  return t;
}

WebRequestDownloadTest::WebRequestDownloadTest() = default;
// The download's destructor ends a transfer still running; its callbacks reach nothing after.
WebRequestDownloadTest::~WebRequestDownloadTest() = default;

void WebRequestDownloadTest::Start() { StartCoroutine(Fetch()); }

Engine::Routine WebRequestDownloadTest::Fetch() {
  mDownload = std::make_unique<WebRequestDownload>(url);
  // Neither callback captures anything, since both may run on the transfer's worker thread; a
  // progress of 0.25 is scaled to 25 for the percentage.
  auto notify = [](WebRequestDownload*, int64_t bytes, float speed, float progress) {
    Engine::Log::Info("---->" + Engine::Format::Int(bytes) + "   " + Engine::Format::Float(speed) + "KB/S  " +
                      Engine::Format::Float(progress * 100) + "%");
  };
  auto error = [](WebRequestDownload* download) { Engine::Log::Error(ToString(download->errorCode.load())); };
  Engine::Routine transfer =
      mDownload->StartYield(Platform::PERSISTENT_DATA_PATH(), FILE_NAME, 0, notify, error, G::SPEED_LIMITATION);
  // Continues only once the end's callbacks have returned, so the notice follows the error line
  // when the transfer fails.
  co_await transfer;
  Engine::Log::Error(kFinishedNotice);
}
