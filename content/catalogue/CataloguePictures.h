#pragma once
// What the picture routines of the local state share: file names joined under
// their cache folder, fetches into the cache and textures from cached files.
#include <memory>
#include <string>

#include "engine/assets/Texture2D.h"
#include "engine/core/PerRun.h"
#include "engine/net/WebRequest.h"

namespace MainApp {

class CataloguePictures {
 public:
  // Seconds a picture fetch may take as a whole.
  static inline Engine::PerRun<int> TIMEOUT_SECONDS{60};

  // folder + fileName, the name one file below the folder; "" (logged) for a
  // refused name or a refused folder ("").
  static std::string FileIn(const std::string& folder, const std::string& fileName);
  // A URL segment that is no path of its own: empty, or a name that would be a
  // valid single file name. Others are logged and refused.
  static bool IsSafeSegment(const std::string& what, const std::string& segment);
  static bool IsFile(const std::string& path);

  // Starts fetching urlPrefix + fileName into path (the body lands in a
  // temporary file renamed over path once whole); none (logged) when the
  // folder cannot be made.
  static std::shared_ptr<Engine::WebRequestAsyncOperation> StartFetch(const std::string& url, const std::string& path);
  static bool Succeeded(const std::shared_ptr<Engine::WebRequestAsyncOperation>& fetch);

  // The picture in the file; none for a missing file and for bytes that are no
  // PNG or JPEG (logged): never a stand-in picture.
  static std::shared_ptr<Engine::Texture2D> LoadTexture(const std::string& path);
  // Removes a cached file; refused (logged) outside the cache folder.
  static void DeleteCached(const std::string& path);
};

}  // namespace MainApp
