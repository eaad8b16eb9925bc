/*
 * Gives each failure a fixed 32-bit number and a readable name, using declarations and one
 * compile-time table. EnumNamesOf pairs the enumerators with their spelling, and ToString turns a
 * code into that text. The enum and the table are separate lists, so a new code has to be entered
 * in both.
 */
#pragma once
// The error codes shared by the content managers, downloaders and queues.
#include <cstdint>
#include <string>

#include "engine/core/EnumNames.h"

// The numbers are written out, so a code inserted in the middle does not shift those after it.
// Zero stands for no failure: AssetBundleBaseGameManager::IsFailed compares with None.
enum class emErrorCode : int32_t {
  None = 0,
  ParameterError = 1,
  TimeOut = 2,
  PreprocessError = 3,
  LoadMainManifestFailed = 101,
  LoadResourcesManiFestFailed = 102,
  LoadResourcesPackagesFailed = 103,
  LoadNewMainManifestFailed = 104,
  LoadNewResourcesManiFestFailed = 105,
  NotFindAssetBundle = 201,
  InvalidURL = 1001,
  ServerNoResponse = 1002,
  DownloadFailed = 1003,
  DownloadMainConfigFileFailed = 1004,
  DownloadAssetBundleFailed = 1005,
  InvalidPackageName = 2001,
};

// The parameter is unnamed because only its type matters: it selects this overload for
// emErrorCode.
constexpr auto EnumNamesOf(emErrorCode) {
  using enum emErrorCode;
  // A code missing from this table still compiles, but its text is then the number, such as "201"
  // in place of "NotFindAssetBundle".
  return Engine::EnumTable<emErrorCode>({{None, "None"},
                                         {ParameterError, "ParameterError"},
                                         {TimeOut, "TimeOut"},
                                         {PreprocessError, "PreprocessError"},
                                         {LoadMainManifestFailed, "LoadMainManifestFailed"},
                                         {LoadResourcesManiFestFailed, "LoadResourcesManiFestFailed"},
                                         {LoadResourcesPackagesFailed, "LoadResourcesPackagesFailed"},
                                         {LoadNewMainManifestFailed, "LoadNewMainManifestFailed"},
                                         {LoadNewResourcesManiFestFailed, "LoadNewResourcesManiFestFailed"},
                                         {NotFindAssetBundle, "NotFindAssetBundle"},
                                         {InvalidURL, "InvalidURL"},
                                         {ServerNoResponse, "ServerNoResponse"},
                                         {DownloadFailed, "DownloadFailed"},
                                         {DownloadMainConfigFileFailed, "DownloadMainConfigFileFailed"},
                                         {DownloadAssetBundleFailed, "DownloadAssetBundleFailed"},
                                         {InvalidPackageName, "InvalidPackageName"}});
}

// The code's name ("LoadMainManifestFailed"); the number as text for a value outside the list.
std::string ToString(emErrorCode code);
