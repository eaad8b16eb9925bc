#pragma once
// Static file operations of the content system. Every write, folder creation
// and delete is held to the writable content folder (Common::PATH); a path
// elsewhere is refused with an error log. Files are replaced in one step
// (engine/storage/AtomicFile.h), so a failed write leaves the old file whole.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/PerRun.h"
#include "engine/routine/Routine.h"

class FileHelper {
 public:
  // Attribute bits of a folder entry, as the system's file attributes name them.
  enum FileAttributes : int {
    ReadOnly = 1,        // no write permission for the owner
    Hidden = 2,          // the name begins with "."
    Directory = 16,
    Normal = 128,        // none of the others
    ReparsePoint = 1024  // a symbolic link
  };

  // How long the blocking copy waits for its transfer, in seconds of real time.
  static inline Engine::PerRun<double> SyncCopyTimeoutSeconds{60.0};

  // Called at the end of a copy with whether dest now holds the source's bytes.
  using OnCopied = std::function<void(bool copied)>;

  // ---- used by the system
  // Routine: copies one file out of the shipped data to dest, through the
  // engine's web request for a URL, directly for a path. Failures are
  // logged, dest is left as it was, and the routine ends normally.
  static Engine::Routine CopyStreamingAssetsToFile(std::string src, std::string dest, OnCopied onFinished = {});
  // The same copy, blocking: drains the main-thread queue until the request
  // is done, for at most SyncCopyTimeoutSeconds; true when dest was written.
  static bool SyncCopyStreamingAssetsToFile(const std::string& src, const std::string& dest);
  // Creates the folder; writes the first length bytes (an empty file when
  // bytes is empty or length below 1). False (logged) when length exceeds
  // bytes that are present.
  static bool WriteBytesToFile(const std::string& path, std::span<const uint8_t> bytes, int64_t length);
  static bool WriteTextToFile(const std::string& path, const std::string& text);
  static bool ConfirmDirectory(const std::string& dir);
  // A plain file copied atomically (flushed or not); any thread, logs nothing.
  static bool CopyLocalFile(const std::string& src, const std::string& dest, bool flush, std::string& error);
  // The log line of a failed copy out of the shipped data.
  static std::string CopyFailureText(const std::string& error, const std::string& src, const std::string& dest);
  // The text before the last "." anywhere in full_name; all of it without one.
  static std::string GetPathWithoutExtension(const std::string& full_name);
  // "\" becomes "/"; then the text after the last occurrence of root_path, less
  // one leading "/", or the converted path when root_path does not occur.
  static std::string AbsoluteToRelativePath(const std::string& root_path, const std::string& absolute_path);

  // ---- offered, unused by the system
  // False when src is missing, or dest exists and overwrite is clear (logged).
  static bool CopyFile(const std::string& src, const std::string& dest, bool overwrite);
  // Lists are optional (null: nothing is ignored).
  static bool IsIgnoreFile(const std::string& file_name, const std::vector<std::string>* ignore_extensions);
  static bool IsIgnoreFolder(const std::string& full_name, const std::vector<std::string>* ignore_folders);
  // False when some file could not be copied (logged); the others are copied.
  static bool CopyDirectoryAllChildren(const std::string& scr_folder, std::string dest_folder,
                                       const std::vector<std::string>* ignore_extensions,
                                       const std::vector<std::string>* ignore_folders, bool is_cover,
                                       const std::function<void(const std::string&)>& notify_callback);
  // Kilobytes below the folder: each file's length / 1024, summed.
  static int32_t GetAllFileSize(const std::string& filePath);
  static int64_t GetFileSize(const std::string& file_path);
  // CRC-32 of the file's bytes; 0 when it does not exist.
  static uint32_t GetFileCrc(const std::string& file_path);
  // As WriteBytesToFile, but the folder must exist.
  static bool CreateAssetbundleFile(const std::string& path, std::span<const uint8_t> bytes, int64_t length);
  // Routine: loads the package path + "/" + name through the engine's web
  // request and instantiates its first object template; the package is then
  // unloaded, the objects kept. Failures are logged.
  static Engine::Routine LoadAssetbundleFromLocal(std::string path, std::string name);
  // Deletes path + name (no separator added); name must be a plain relative name.
  static bool DeleteFile(const std::string& path, const std::string& name);
  // Deletes the file filesName in the folder path; true when it was deleted.
  static bool DeleteFiles(const std::string& path, const std::string& filesName);
  // Deletes what the folder holds, skipping entries whose attributes share a bit with filter.
  static void DeleteAllChild(const std::string& path, int filter);
  static int GetAttributes(const std::string& path);

 private:
  static bool Writable(const char* operation, const std::string& path);
  static bool WriteBytes(const char* operation, const std::string& path, std::span<const uint8_t> bytes,
                         int64_t length, bool createFolder);
};
