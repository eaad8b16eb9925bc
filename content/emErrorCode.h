#pragma once
// The error codes shared by the content managers, downloaders and queues.
#include <cstdint>
#include <string>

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

// The code's name ("LoadMainManifestFailed"); the number as text for a value outside the list.
std::string ToString(emErrorCode code);
