/*
 * Copies, writes, measures and deletes files, reporting file system errors through error codes,
 * logs and return values. Operations that change files pass the target to Writable first and then
 * let AtomicFile or std::filesystem do the work. CopyLocalFile is the exception: it makes no such
 * check, so its callers here do it beforehand. A source with a URL is fetched by a web request,
 * which a routine awaits or the blocking copy polls while draining the main-thread queue; a plain
 * path is copied directly. The byte and text writers share WriteBytes.
 */
#include "content/paths/FileHelper.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "engine/storage/AtomicFile.h"
#include "content/paths/Common.h"
#include "content/paths/ContentPath.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Instantiate.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/net/DownloadHandler.h"
#include "engine/net/WebRequest.h"
#include "framework/files/AppSandbox.h"
#include "framework/files/CryptUtils.h"

namespace fs = std::filesystem;
using Engine::Log;

namespace {

// Shipped data may sit behind a URL (an archive on some devices); a plain
// path is read directly, which is what a file URL would do, without a worker.
bool IsUrl(const std::string& src) { return src.find("://") != std::string::npos; }

// A path as a file URL of its absolute form (a relative path would otherwise be
// read from "/"), with "%" escaped since the request decodes escapes.
std::string SourceUrl(const std::string& src) {
  // A URL is taken as already escaped and passes through unchanged.
  if (IsUrl(src)) return src;
  std::error_code ec;
  fs::path absolute = fs::absolute(src, ec);
  std::string url = "file://";
  // If the absolute form cannot be found, src is used as given. A file named "a%20b" becomes
  // "a%2520b", which the request decodes back to "a%20b".
  for (char c : ec ? src : absolute.string()) url += c == '%' ? std::string("%25") : std::string(1, c);
  return url;
}

// A GET whose body goes straight to dest: to a temporary file beside it, renamed
// over it once the whole body arrived.
std::shared_ptr<Engine::WebRequest> StartCopyRequest(const std::string& url, const std::string& dest) {
  std::shared_ptr<Engine::WebRequest> request = Engine::WebRequest::Get(url);
  // Set before sending, so the body has its destination when the transfer starts.
  request->SetDownloadHandler(std::make_shared<Engine::DownloadHandlerFile>(dest));
  request->SendWebRequest();
  return request;
}

bool Succeeded(const Engine::WebRequest& request) { return request.result() == Engine::WebRequestResult::Success; }

}  // namespace

// ---------------------------------------------------------------- guards

bool FileHelper::Writable(const char* operation, const std::string& path) {
  // The operation name begins the log line, as in "FileHelper.DeleteFile refused: ...". The root
  // is asked for on each call, not kept.
  return ContentPath::AllowsWrite(std::string("FileHelper.") + operation, path, Common::PATH());
}

// The permission, the length and the folder are settled before AtomicFile runs, so a refusal at
// any of these steps leaves an existing file untouched. The operation is the public method's name
// and serves only the logs.
bool FileHelper::WriteBytes(const char* operation, const std::string& path, std::span<const uint8_t> bytes,
                            int64_t length, bool createFolder) {
  if (!Writable(operation, path)) return false;
  // An empty span skips this check, since it gives an empty file whatever length says. Casting the
  // size to signed keeps a negative length from comparing as a huge unsigned number.
  if (!bytes.empty() && length > static_cast<int64_t>(bytes.size())) {
    Log::Error(std::string("FileHelper.") + operation + ": length " + Engine::Format::Int(length) +
               " exceeds the " + Engine::Format::UInt(bytes.size()) + " bytes given for " + path);
    return false;
  }
  std::error_code ec;
  const fs::path folder = fs::path(path).parent_path();
  if (createFolder && !folder.empty()) fs::create_directories(folder, ec);
  // Without createFolder ec is still clear here, and a missing folder shows up as a failed write
  // instead.
  if (ec) {
    Log::Error(std::string("FileHelper.") + operation + ": cannot create " + folder.string() + ": " + ec.message());
    return false;
  }
  // With 10 bytes given, length 4 writes the first 4, while length 0 or -1 writes an empty file.
  const size_t count = bytes.empty() || length < 1 ? 0 : static_cast<size_t>(length);
  std::string error;
  if (!Engine::AtomicFile::Write(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), count), error)) {
    Log::Error(std::string("FileHelper.") + operation + ": " + error);
    return false;
  }
  return true;
}

// Makes no Writable check on dest, so the caller must do that first. The reason for a failure goes
// into error, and the caller adds its own details when it logs.
bool FileHelper::CopyLocalFile(const std::string& src, const std::string& dest, bool flush, std::string& error) {
  std::error_code ec;
  if (!fs::is_regular_file(src, ec)) {
    error = "Not exist: " + src;
    return false;
  }
  const fs::path folder = fs::path(dest).parent_path();
  // A bare file name has no parent, and create_directories reports an error for an empty path. A
  // folder that already exists is not an error.
  if (!folder.empty()) fs::create_directories(folder, ec);
  if (ec) {
    error = "cannot create " + folder.string() + ": " + ec.message();
    return false;
  }
  return Engine::AtomicFile::Copy(src, dest, error, flush);
}

std::string FileHelper::CopyFailureText(const std::string& error, const std::string& src, const std::string& dest) {
  return error + "\nurl:" + SourceUrl(src) + "\nsrc :" + src + "\ndest:" + dest;
}

// ---------------------------------------------------------------- copies out of the shipped data

Engine::Routine FileHelper::CopyStreamingAssetsToFile(std::string src, std::string dest, OnCopied onFinished) {
  // Stays false after a refusal, a failed request or a failed local copy. The branches meet at the
  // end, so onFinished hears of each of these outcomes.
  bool copied = false;
  if (!Writable("CopyStreamingAssetsToFile", dest)) {
    // refused before anything is fetched
  } else if (IsUrl(src)) {
    std::shared_ptr<Engine::WebRequest> request = StartCopyRequest(src, dest);
    // Named, not a temporary in the co_await: GCC 12 destroys such temporaries twice.
    Engine::WaitUntil done([request] { return request->isDone(); });
    co_await done;
    copied = Succeeded(*request);
    if (!copied) Log::Error(request->error() + "\nurl:" + request->url() + "\nsrc :" + src + "\ndest:" + dest);
  } else {
    // The caller's marker guards the whole copy, so single files skip the flush.
    std::string error;
    copied = CopyLocalFile(src, dest, false, error);
    if (!copied) Log::Error(CopyFailureText(error, src, dest));
  }
  // Awaited on each branch, so even a refused or local copy reports in a later frame and the
  // callback does not arrive while the routine is still being started.
  co_await Engine::NextFrame{};
  if (onFinished) onFinished(copied);
}

bool FileHelper::SyncCopyStreamingAssetsToFile(const std::string& src, const std::string& dest) {
  if (!Writable("SyncCopyStreamingAssetsToFile", dest)) return false;
  const std::string url = SourceUrl(src);
  // A plain path is finished inside this block, whether it succeeds or not, so the runtime and its
  // queue are needed only for a URL.
  if (!IsUrl(src)) {
    std::string error;
    // Asks for the flush that the routine above leaves out.
    if (CopyLocalFile(src, dest, true, error)) return true;
    Log::Error(error + ":" + url + " src:" + src + " dest:" + dest);
    return false;
  }
  if (!Engine::Runtime::Exists()) {
    Log::Error("FileHelper.SyncCopyStreamingAssetsToFile: no engine runtime to fetch " + url);
    return false;
  }
  std::shared_ptr<Engine::WebRequest> request = StartCopyRequest(url, dest);
  // The transfer ends on a worker, which hands the outcome to the main thread's
  // queue; this thread is the main thread, so it drains the queue itself.
  const auto start = std::chrono::steady_clock::now();
  while (!request->isDone()) {
    // The steady clock keeps a change of the system time from shortening or stretching the wait.
    // isDone is tested before the limit, so a transfer that has finished is not reported as timed
    // out.
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > SyncCopyTimeoutSeconds) {
      request->Abort();
      Log::Error("Timed out:" + url + " src:" + src + " dest:" + dest);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Engine::Runtime::Get().DrainMainThreadQueue();
  }
  if (Succeeded(*request)) return true;
  Log::Error(request->error() + ":" + request->url() + " src:" + src + " dest:" + dest);
  return false;
}

// ---------------------------------------------------------------- writes

bool FileHelper::WriteBytesToFile(const std::string& path, std::span<const uint8_t> bytes, int64_t length) {
  return WriteBytes("WriteBytesToFile", path, bytes, length, true);
}

bool FileHelper::WriteTextToFile(const std::string& path, const std::string& text) {
  // The size counts bytes, not characters, and no terminator is written: "é" in UTF-8 gives a file
  // of 2 bytes.
  std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  return WriteBytes("WriteTextToFile", path, bytes, static_cast<int64_t>(text.size()), true);
}

bool FileHelper::CreateAssetbundleFile(const std::string& path, std::span<const uint8_t> bytes, int64_t length) {
  return WriteBytes("CreateAssetbundleFile", path, bytes, length, false);
}

bool FileHelper::ConfirmDirectory(const std::string& dir) {
  if (!Writable("ConfirmDirectory", dir)) return false;
  std::error_code ec;
  // For a missing folder this may leave an error in ec; create_directories sets ec anew, so the
  // test below sees only the outcome of the creation. Missing parent folders are created as well.
  if (fs::is_directory(dir, ec)) return true;
  fs::create_directories(dir, ec);
  if (ec) {
    Log::Error("FileHelper.ConfirmDirectory: cannot create " + dir + ": " + ec.message());
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- path texts

std::string FileHelper::GetPathWithoutExtension(const std::string& full_name) {
  // Only the last extension goes: "a/b.tar.gz" gives "a/b.tar".
  const size_t dot = full_name.rfind('.');
  return dot == std::string::npos ? full_name : full_name.substr(0, dot);
}

std::string FileHelper::AbsoluteToRelativePath(const std::string& root_path, const std::string& absolute_path) {
  std::string path = absolute_path;
  std::replace(path.begin(), path.end(), '\\', '/');
  // rfind would find an empty root_path at the very end and leave nothing of the path.
  if (root_path.empty()) return path;
  const size_t at = path.rfind(root_path);
  if (at == std::string::npos) return path;
  std::string rest = path.substr(at + root_path.size());
  if (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
  return rest;
}

// ---------------------------------------------------------------- offered operations

bool FileHelper::CopyFile(const std::string& src, const std::string& dest, bool overwrite) {
  std::error_code ec;
  // A missing source returns false without a log, before dest is looked at.
  if (!fs::is_regular_file(src, ec)) return false;
  if (!Writable("CopyFile", dest)) return false;
  if (!overwrite && fs::exists(dest, ec)) {
    Log::Error("FileHelper.CopyFile: " + dest + " exists and is not to be overwritten");
    return false;
  }
  const fs::path folder = fs::path(dest).parent_path();
  if (!folder.empty()) fs::create_directories(folder, ec);
  std::string error;
  // ec holds the outcome of the folder creation; when it is set the copy is not tried, and its
  // message is logged in place of error.
  if (ec || !Engine::AtomicFile::Copy(src, dest, error)) {
    Log::Error("FileHelper.CopyFile: " + (ec ? ec.message() : error));
    return false;
  }
  return true;
}

bool FileHelper::IsIgnoreFile(const std::string& file_name, const std::vector<std::string>* ignore_extensions) {
  if (!ignore_extensions) return false;
  const size_t slash = file_name.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? file_name : file_name.substr(slash + 1);
  // The dot is sought only after the last separator, so "v1.2/readme" yields no extension instead
  // of ".2/readme". The extension keeps its dot and case counts: the entry ".meta" matches
  // "a/b.meta" but not "a/b.META". A name without a dot is matched by an empty entry.
  const size_t dot = name.rfind('.');
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  return std::find(ignore_extensions->begin(), ignore_extensions->end(), extension) != ignore_extensions->end();
}

bool FileHelper::IsIgnoreFolder(const std::string& full_name, const std::vector<std::string>* ignore_folders) {
  if (!ignore_folders) return false;
  // Trailing separators are dropped so that the last component is not empty: "a/tmp/" matches the
  // entry "tmp", while "a/tmp/b" does not. A lone "/" is kept.
  std::string path = full_name;
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  const size_t slash = path.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return std::find(ignore_folders->begin(), ignore_folders->end(), name) != ignore_folders->end();
}

// Copies the files of one level, then calls itself for each subfolder, so the checks at the top
// are repeated at each depth. An ignored folder counts as success.
bool FileHelper::CopyDirectoryAllChildren(const std::string& scr_folder, std::string dest_folder,
                                          const std::vector<std::string>* ignore_extensions,
                                          const std::vector<std::string>* ignore_folders, bool is_cover,
                                          const std::function<void(const std::string&)>& notify_callback) {
  if (IsIgnoreFolder(scr_folder, ignore_folders)) return true;
  // With the slash in place, targets can be made by plain appending.
  if (dest_folder.empty() || dest_folder.back() != '/') dest_folder += '/';
  if (!Writable("CopyDirectoryAllChildren", dest_folder)) return false;
  // A destination inside the source would be copied into itself without end.
  if (AppSandbox::IsSameOrInside(dest_folder, scr_folder)) {
    Log::Error("FileHelper.CopyDirectoryAllChildren: " + dest_folder + " lies inside " + scr_folder);
    return false;
  }
  std::error_code ec;
  // The listing is complete before the first copy, so an error while listing ends this level with
  // nothing copied. Sorting makes the order independent of how the file system returns entries.
  std::vector<fs::path> files, folders;
  for (fs::directory_iterator it(scr_folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind;
    if (it->is_symlink(kind) && it->is_directory(kind)) continue;  // linked folders are not entered
    (it->is_directory(kind) ? folders : files).push_back(it->path());
  }
  if (ec) {
    Log::Error("FileHelper.CopyDirectoryAllChildren: cannot list " + scr_folder + ": " + ec.message());
    return false;
  }
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  bool ok = true;
  for (const fs::path& file : files) {
    const std::string target = dest_folder + file.filename().string();
    if (IsIgnoreFile(target, ignore_extensions)) continue;
    // An existing target that is kept is not a failure: ok is unchanged and notify_callback is not
    // called for it.
    if (fs::exists(target, ec) && !is_cover) continue;
    // Created when the first file is due to be copied, so a source tree with no file to copy
    // leaves no empty folders behind. A folder made here is given the source folder's permissions.
    if (!fs::is_directory(dest_folder, ec)) {
      fs::create_directories(dest_folder, ec);
      if (!ec) fs::permissions(dest_folder, fs::status(scr_folder, ec).permissions(), ec);
    }
    std::string error;
    if (!Engine::AtomicFile::Copy(file.string(), target, error)) {
      Log::Error("FileHelper.CopyDirectoryAllChildren: " + error);
      ok = false;
      continue;
    }
    if (notify_callback) notify_callback(target);
  }
  for (const fs::path& folder : folders) {
    // The call stands before "&& ok" so that it runs even after an earlier failure; the other way
    // round, short-circuiting would skip the remaining folders.
    ok = CopyDirectoryAllChildren(folder.string(), dest_folder + folder.filename().string(), ignore_extensions,
                                  ignore_folders, is_cover, notify_callback) &&
         ok;
  }
  return ok;
}

int32_t FileHelper::GetAllFileSize(const std::string& filePath) {
  std::error_code ec;
  if (!fs::is_directory(filePath, ec)) return 0;
  // Each file is divided before it is added, so files of 1500 and 1000 bytes count as 1 + 0 = 1,
  // not 2. The sum is kept in 64 bits and narrowed only on return.
  int64_t kilobytes = 0;
  for (fs::recursive_directory_iterator it(filePath, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fileEc;
    if (it->is_regular_file(fileEc)) kilobytes += static_cast<int64_t>(it->file_size(fileEc) / 1024);
  }
  return static_cast<int32_t>(kilobytes);
}

int64_t FileHelper::GetFileSize(const std::string& file_path) {
  std::error_code ec;
  // A missing file, a folder and an empty file give the same 0, so a caller cannot tell them apart
  // by the result.
  if (!fs::is_regular_file(file_path, ec)) return 0;
  const uintmax_t size = fs::file_size(file_path, ec);
  return ec ? 0 : static_cast<int64_t>(size);
}

uint32_t FileHelper::GetFileCrc(const std::string& file_path) {
  std::error_code ec;
  if (!fs::is_regular_file(file_path, ec)) return 0;
  std::optional<int32_t> crc = CryptUtils::CRC32FromFile(file_path);
  // The same 32 bits are read as unsigned, so -1 becomes 4294967295. 0 also stands for a checksum
  // that could not be computed, and it is the CRC-32 of an empty file, so it does not prove that
  // the file is missing.
  return crc ? static_cast<uint32_t>(*crc) : 0;
}

// path and name are taken by value because the routine can still be running after the caller's own
// strings are gone.
Engine::Routine FileHelper::LoadAssetbundleFromLocal(std::string path, std::string name) {
  std::shared_ptr<Engine::WebRequest> request = Engine::WebRequest::GetAssetBundle(SourceUrl(path + "/" + name));
  request->SendWebRequest();
  Engine::WaitUntil done([request] { return request->isDone(); });
  co_await done;
  // A missing handler, one of another type and one without a bundle end in the same log below.
  auto* handler = dynamic_cast<Engine::DownloadHandlerAssetBundle*>(request->downloadHandler().get());
  std::shared_ptr<Engine::AssetBundle> bundle = handler ? handler->assetBundle() : nullptr;
  if (!bundle) {
    Log::Error("FileHelper.LoadAssetbundleFromLocal: " + request->error() + "\nurl:" + request->url());
    co_return;
  }
  std::vector<std::shared_ptr<Engine::Object>> templates =
      bundle->LoadAllAssets(Engine::GameObjectTemplate::StaticType());
  // Only assets of the template type were asked for, which is what makes the static cast valid.
  // Any templates after the first are left alone.
  if (templates.empty()) Log::Error("FileHelper.LoadAssetbundleFromLocal: no object template in " + request->url());
  else Engine::Instantiate(std::static_pointer_cast<Engine::GameObjectTemplate>(templates.front()));
  // Also reached when no template was found, so the package does not stay loaded in that case.
  bundle->Unload(false);
}

bool FileHelper::DeleteFile(const std::string& path, const std::string& name) {
  if (std::string reason = ContentPath::CheckName(name); !reason.empty()) {
    Log::Error("FileHelper.DeleteFile: refused name \"" + Log::Quote(name) + "\": " + reason);
    return false;
  }
  // The texts are joined as they stand: "cache/" and "a.bin" give "cache/a.bin", but "cache" would
  // give "cachea.bin". Writable then judges the joined path, which the name check has not seen.
  const std::string full = path + name;
  if (!Writable("DeleteFile", full)) return false;
  std::error_code ec;
  // fs::remove would delete an empty folder, so folders are turned away beforehand.
  if (fs::is_directory(full, ec)) {
    Log::Error("FileHelper.DeleteFile: " + full + " is a folder");
    return false;
  }
  // For a missing file remove returns false with ec clear, so the result is false and nothing is
  // logged.
  const bool removed = fs::remove(full, ec);
  if (ec) Log::Error("FileHelper.DeleteFile: cannot delete " + full + ": " + ec.message());
  return removed && !ec;
}

bool FileHelper::DeleteFiles(const std::string& path, const std::string& filesName) {
  std::error_code ec;
  if (!fs::is_directory(path, ec)) return false;
  std::string full;
  // Unlike DeleteFile, Join adds the separator, so path may be given with or without a trailing
  // "/".
  if (!ContentPath::Join(path, filesName, full) || !Writable("DeleteFiles", full)) return false;
  // symlink_status looks at the entry itself: a link to a folder counts as a link and can be
  // removed, while a real folder is refused even when empty.
  if (!fs::exists(fs::symlink_status(full, ec)) || fs::is_directory(fs::symlink_status(full, ec))) return false;
  return fs::remove(full, ec) && !ec;
}

int FileHelper::GetAttributes(const std::string& path) {
  std::error_code ec;
  // The entry itself is examined, so a link whose target is gone still has attributes. 0 means
  // that the entry is missing or cannot be examined, as opposed to Normal.
  const fs::file_status link = fs::symlink_status(path, ec);
  if (ec || !fs::exists(link)) return 0;
  int attributes = 0;
  if (fs::is_symlink(link)) attributes |= ReparsePoint;
  // Follows the link, so a link to a folder gives 1024 + 16 = 1040.
  if (fs::is_directory(fs::status(path, ec))) attributes |= Directory;
  if ((link.permissions() & fs::perms::owner_write) == fs::perms::none) attributes |= ReadOnly;
  const std::string name = fs::path(path).filename().string();
  if (!name.empty() && name.front() == '.') attributes |= Hidden;
  return attributes == 0 ? Normal : attributes;
}

void FileHelper::DeleteAllChild(const std::string& path, int filter) {
  std::error_code ec;
  if (!fs::is_directory(path, ec) || !Writable("DeleteAllChild", path)) return;
  // Collected first, because deleting while the iterator runs leaves it unspecified which entries
  // it still returns.
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
  for (const fs::path& entry : entries) {
    // The filter is applied to direct children only; a folder that passes goes with everything in
    // it. Hidden | Directory = 18 keeps dot names and folders, and 0 keeps nothing.
    if ((GetAttributes(entry.string()) & filter) != 0) continue;
    std::error_code removeEc;
    fs::remove_all(entry, removeEc);  // links are removed as links
    if (removeEc) Log::Error("FileHelper.DeleteAllChild: cannot delete " + entry.string() + ": " + removeEc.message());
  }
}
