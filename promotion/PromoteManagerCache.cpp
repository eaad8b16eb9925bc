// PromoteManager's picture and video cache.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/assets/ImageConversion.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/net/DownloadHandler.h"
#include "engine/net/WebRequest.h"
#include "engine/storage/AppFolders.h"
#include "engine/storage/AtomicFile.h"
#include "engine/storage/PlayerPrefs.h"
#include "framework/core/G.h"
#include "framework/files/CryptUtils.h"
#include "framework/net/CommonRequests.h"
#include "promotion/PromoteManager.h"

namespace fs = std::filesystem;

namespace MoreGame {
namespace {

// A URL that would break the index's line form.
bool Indexable(const std::string& url) { return url.find_first_of("|\r\n") == std::string::npos; }

// Returns one piece more than there are separators and keeps empty pieces: "a\nb\n" cut at '\n'
// gives "a", "b" and "". Text without the separator comes back as a single piece, so the result is
// not empty even for empty text.
std::vector<std::string> Split(const std::string& text, char at) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t cut = text.find(at); cut != std::string::npos; cut = text.find(at, from)) {
    parts.push_back(text.substr(from, cut - from));
    from = cut + 1;
  }
  parts.push_back(text.substr(from));
  return parts;
}

// Whether path names a regular file directly inside folder (links resolved).
bool IsFileInside(const std::string& path, const std::string& folder) {
  // The error_code overload makes a missing or unreadable path count as false instead of throwing.
  std::error_code ec;
  if (path.empty() || !fs::is_regular_file(path, ec)) return false;
  const std::string resolved = Engine::AppFolders::ResolvePath(path);
  const std::string root = Engine::AppFolders::ResolvePath(folder);
  // Both sides are resolved before comparing, so a link inside the folder that leads elsewhere
  // fails. Only the direct parent counts, so a file in a subfolder such as more_game/video is
  // refused as well.
  return !resolved.empty() && !root.empty() && fs::path(resolved).parent_path() == fs::path(root);
}

// The whole file in one read; false when it cannot be read.
bool ReadAll(const std::string& path, std::vector<uint8_t>& bytes) {
  // Opening at the end lets tellg give the file's size, so the buffer can be sized before the
  // single read.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  bytes.resize(static_cast<size_t>(size));
  in.seekg(0);
  return static_cast<bool>(in.read(reinterpret_cast<char*>(bytes.data()), size));
}

// A 32-bit FNV-1a hash: the same in every run.
int32_t UrlHash(const std::string& url) {
  // Unsigned arithmetic makes the product wrap modulo 2^32, which the hash relies on; the same
  // steps on a signed type could overflow with undefined behaviour.
  uint32_t h = 2166136261u;
  for (unsigned char c : url) {
    h ^= c;
    h *= 16777619u;
  }
  // The upper half of the range turns negative: the starting value, which is the result for empty
  // text, comes out as -2128831035. Video file names built from it can therefore begin with a
  // minus sign.
  return static_cast<int32_t>(h);
}

// From the last "." after the last "/", the dot included; "" without one.
std::string Extension(const std::string& url) {
  const size_t slash = url.rfind('/');
  const size_t dot = url.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return url.substr(dot);
}

}  // namespace

std::string PromoteManager::PictureFolder() { return Engine::AppFolders::persistentDataPath() + "/more_game"; }

// The name depends on the URL alone, so a new fetch of the same URL overwrites its earlier
// picture. Lower-casing the hex keeps the name independent of the case Md5 returns, and ".png"
// fits any source format because OnTextureFetched encodes the picture anew.
std::string PromoteManager::PictureFileName(const std::string& url) {
  std::string hex = CryptUtils::Md5(url);
  for (char& c : hex) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return hex + ".png";
}

// Rebuilds the URL-to-file map from the stored index and drops lines whose file is gone or lies
// outside the picture folder. Entries held only in memory are lost, since the map is cleared
// first.
void PromoteManager::InitDict() {
  mCachedTextures.clear();
  mDictLoaded = true;
  const std::string text = Engine::PlayerPrefs::GetString(CACHE_KEY, "");
  if (text.empty()) return;
  const std::string folder = PictureFolder();
  for (const std::string& line : Split(text, '\n')) {
    std::vector<std::string> parts = Split(line, '|');
    // The index ends in a line break, so the last piece is empty, splits into one part and is
    // skipped here.
    if (parts.size() != 2 || !Indexable(parts[0]) || parts[0].empty()) continue;
    if (!IsFileInside(parts[1], folder)) continue;
    mCachedTextures[parts[0]] = parts[1];
  }
  // Writes the pruned index back, so rejected lines are not examined again at the next load.
  SaveDict();
}

// Replaces the whole stored index with one "url|path" line per entry. GetTexture and
// OnTextureFetched change the map in memory only; their changes reach the preferences when this
// runs.
void PromoteManager::SaveDict() {
  std::string text;
  for (const auto& [url, path] : mCachedTextures)
    if (Indexable(url)) text += url + "|" + path + "\n";
  Engine::PlayerPrefs::SetString(CACHE_KEY, text);
  Engine::PlayerPrefs::Save();
}

// Returns a stored picture at once, or null after making sure a download is running. Null
// therefore also means "not yet", and a later call can find the picture once OnTextureFetched has
// stored it. With isForFetching the stored copy is not consulted.
std::shared_ptr<Engine::Texture2D> PromoteManager::GetTexture(const std::string& url, bool isForFetching) {
  if (url.empty()) return nullptr;
  if (!isForFetching) {
    auto it = mCachedTextures.find(url);
    if (it != mCachedTextures.end() && G::IsCacheValid(it->second)) {
      std::vector<uint8_t> bytes;
      auto texture = std::make_shared<Engine::Texture2D>();
      if (ReadAll(it->second, bytes) && texture->LoadImage(bytes)) {
        texture->SetName(Engine::Format::Int(texture->GetInstanceID()));
        return texture;
      }
      // A picture that no longer decodes is fetched again rather than tried on every call.
      LogError("the stored picture of " + Engine::Log::Quote(url) + " does not decode; it is removed");
      // The file is removed before the map entry, because erase invalidates the iterator that
      // holds its path.
      std::error_code ec;
      fs::remove(it->second, ec);
      mCachedTextures.erase(it);
    }
  }
  // One download per URL at a time: further calls return null until OnTextureFetched takes the URL
  // out of the set.
  if (mDownloading.count(url)) return nullptr;
  // Marked before the coroutine starts; a callback that ran before the insert would leave the URL
  // marked with no download behind it.
  mDownloading.insert(url);
  StartCoroutine(CommonRequests::RequestImage(
      url, [this](std::shared_ptr<Engine::Texture2D> texture, const std::string& fetched) {
        OnTextureFetched(texture, fetched, true);
      }));
  return nullptr;
}

void PromoteManager::OnTextureFetched(const std::shared_ptr<Engine::Texture2D>& t, const std::string& url,
                                      bool /*isDisposeTex: the caller's share ends with the call*/) {
  // Comes before the early returns so that a failed fetch also frees the URL; otherwise GetTexture
  // would not request it again.
  mDownloading.erase(url);
  if (!t || url.empty()) return;
  const std::string folder = PictureFolder();
  std::error_code ec;
  fs::create_directories(folder, ec);
  const std::string path = folder + "/" + PictureFileName(url);
  const std::vector<uint8_t> png = Engine::ImageConversion::EncodeToPNG(*t);
  std::string error;
  // An empty encoding counts as a failed store, and the map keeps whatever entry it had.
  if (png.empty() ||
      !Engine::AtomicFile::Write(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), error)) {
    LogError("cannot store the picture of " + Engine::Log::Quote(url) + ": " + error);
    return;
  }
  if (Indexable(url)) mCachedTextures[url] = path;
}

// Gives a path relative to the persistent data folder, while GetVideoFullLocalPath adds the root.
// It also creates the video folder, so a download can write there straight away.
std::string PromoteManager::GetVideoShortLocalPath(const std::string& url) {
  std::error_code ec;
  fs::create_directories(Engine::AppFolders::persistentDataPath() + "/more_game/video/", ec);
  return "more_game/video/" + Engine::Format::Int(UrlHash(url)) + Extension(url);
}

std::string PromoteManager::GetVideoFullLocalPath(const std::string& url) {
  const std::string path = Engine::AppFolders::persistentDataPath() + "/" + GetVideoShortLocalPath(url);
  std::error_code ec;
  // Removes a stub of 9 bytes or fewer, so the existence test in CacheVideo sees no file and the
  // video is fetched again. When the size cannot be read, file_size returns the largest value and
  // the file stays.
  if (fs::is_regular_file(path, ec) && fs::file_size(path, ec) <= 9) fs::remove(path, ec);
  return path;
}

void PromoteManager::CacheVideo(InterstitialDataModel& model) {
  if (model.materialType != "vid") return;
  // Tested before the increment: a model starting at 0 passes four calls with counts 0 to 3, and
  // the fifth sees 4 and is marked. The marked call still goes on, and calls that find the video
  // already stored are counted too.
  if (model.triedCount > 3) model.willDrop = true;
  ++model.triedCount;
  const std::string url = model.materialsVid ? model.materialsVid->vid : "";
  if (url.empty()) return;
  std::error_code ec;
  if (fs::exists(GetVideoFullLocalPath(url), ec)) return;
  if (mVideoDownloads->count(url)) return;
  StartCoroutine(CacheVideoRoutine(url));
}

// The URL is taken by value so that the coroutine owns it; a reference could dangle once the
// caller returns while the download is suspended.
Engine::Routine PromoteManager::CacheVideoRoutine(std::string url) {
  mVideoDownloads->insert(url);
  // Clears the running mark on each way out, including destruction of a suspended coroutine. It
  // shares ownership of the set, so the erase stays valid even if the manager has gone.
  struct Done {
    std::shared_ptr<std::set<std::string>> running;
    std::string url;
    ~Done() { running->erase(url); }
  } done{mVideoDownloads, url};
  const std::string path = GetVideoFullLocalPath(url);
  // The body lands beside the target and is renamed only when long enough.
  const std::string part = path + ".part";
  std::shared_ptr<Engine::WebRequest> request = Engine::WebRequest::Get(url);
  request->SetDownloadHandler(std::make_shared<Engine::DownloadHandlerFile>(part, false));
  request->inactivityTimeoutMilliseconds = videoStallMilliseconds;
  std::shared_ptr<Engine::WebRequestAsyncOperation> operation = request->SendWebRequest();
  Engine::WaitFor sent(operation);
  co_await sent;
  std::error_code ec;
  if (request->result() != Engine::WebRequestResult::Success) {
    fs::remove(part, ec);
    LogError("failed to fetch video: " + Engine::Log::Quote(url) + "\n" + request->error());
    co_return;
  }
  const auto size = fs::file_size(part, ec);
  // An unreadable size is treated like a short body. Ten bytes are discarded and eleven are kept,
  // so a kept video lies above the 9-byte limit of GetVideoFullLocalPath.
  if (ec || size <= 10) {
    fs::remove(part, ec);
    co_return;
  }
  Log("INTERSTITIAL: video cache succeed <-- " + Engine::Log::Quote(url));
  fs::rename(part, path, ec);
  if (ec) {
    LogError("cannot store the video of " + Engine::Log::Quote(url) + ": " + ec.message());
    fs::remove(part, ec);
  }
}

}  // namespace MoreGame
