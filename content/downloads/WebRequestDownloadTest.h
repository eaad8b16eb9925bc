#pragma once
// A component that, when it starts, fetches one sub-game package from the
// resource server with the resumable download and logs how it goes: a check of
// the download path on a device.
#include <memory>
#include <string>

#include "engine/routine/MonoBehaviour.h"

class WebRequestDownload;

class WebRequestDownloadTest : public Engine::MonoBehaviour {
  ARBO_TYPE(WebRequestDownloadTest, Engine::MonoBehaviour)
 public:
  static inline const std::string FILE_NAME = "p001main";
  // Written at error level when the fetch ended, well or not: the check's end, not a fault.
  static constexpr const char* kFinishedNotice = "----Finished";

  // The content folder of one sub-game on the resource server; set before Start.
  std::string url = "http://127.0.0.1:8080/game/p001/1/AssetBundle/";

  WebRequestDownloadTest();
  ~WebRequestDownloadTest() override;

 protected:
  void Start() override;

 private:
  Engine::Routine Fetch();

  std::unique_ptr<WebRequestDownload> mDownload;
};
