/*
 * Turns names into cache paths, fetches pictures to them and reads them back as textures. A caller
 * gets a path from FileIn, passes it to StartFetch, waits for the returned operation and asks
 * Succeeded; LoadTexture later decodes the file. Failures come back as an empty path, a null
 * pointer or false, and IsFile and LoadTexture take an empty path as no file.
 */
#include "content/catalogue/CataloguePictures.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "content/paths/ContentPath.h"
#include "engine/core/Log.h"
#include "engine/storage/AppFolders.h"

namespace MainApp {

namespace fs = std::filesystem;
using Engine::Log;

std::string CataloguePictures::FileIn(const std::string& folder, const std::string& fileName) {
  if (folder.empty()) return "";
  std::string path;
  return ContentPath::JoinFolder(folder, fileName, path) ? path : "";
}

// The checks run in order and the first reason found is the one logged. A slash would split the
// segment in two, and "." or ".." would change the folder the URL points at.
bool CataloguePictures::IsSafeSegment(const std::string& what, const std::string& segment) {
  if (segment.empty()) return true;
  std::string reason = ContentPath::CheckName(segment);
  if (reason.empty() && segment.find('/') != std::string::npos) reason = "not a single name";
  if (reason.empty() && (segment == "." || segment == "..")) reason = "not a name";
  if (reason.empty()) return true;
  Log::Error("Refused " + what + " \"" + segment + "\": " + reason);
  return false;
}

bool CataloguePictures::IsFile(const std::string& path) {
  // The error code form reports a failed lookup as false instead of throwing.
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

std::shared_ptr<Engine::WebRequestAsyncOperation> CataloguePictures::StartFetch(const std::string& url,
                                                                               const std::string& path) {
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  if (ec) {
    Log::Error("Cannot make the picture folder of " + path + ": " + ec.message());
    return nullptr;
  }
  std::shared_ptr<Engine::WebRequest> request = Engine::WebRequest::Get(url);
  // The time limit and the file handler are set before SendWebRequest, which starts the request.
  request->timeout = TIMEOUT_SECONDS;
  request->SetDownloadHandler(std::make_shared<Engine::DownloadHandlerFile>(path));
  return request->SendWebRequest();
}

// Null counts as a failure, so callers need not test what StartFetch returned.
bool CataloguePictures::Succeeded(const std::shared_ptr<Engine::WebRequestAsyncOperation>& fetch) {
  return fetch && fetch->webRequest()->result() == Engine::WebRequestResult::Success;
}

std::shared_ptr<Engine::Texture2D> CataloguePictures::LoadTexture(const std::string& path) {
  if (!IsFile(path)) return nullptr;
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    Log::Error("Cannot read the picture " + path);
    return nullptr;
  }
  auto texture = std::make_shared<Engine::Texture2D>();
  if (!texture->LoadImage(bytes)) {
    Log::Warning("Not a picture: " + Log::Quote(path) + ": " + Engine::Texture2D::LastDecodeError());
    return nullptr;
  }
  return texture;
}

void CataloguePictures::DeleteCached(const std::string& path) {
  if (!ContentPath::AllowsWrite("CataloguePictures.DeleteCached", path, Engine::AppFolders::temporaryCachePath()))
    return;
  std::error_code ec;
  // Removing a file that is already gone is no error, so nothing is logged for it.
  fs::remove(path, ec);
  if (ec) Log::Error("Cannot delete " + path + ": " + ec.message());
}

}  // namespace MainApp
