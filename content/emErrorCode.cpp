#include "content/emErrorCode.h"

#include <map>

#include "engine/core/Format.h"

std::string ToString(emErrorCode code) {
  static const std::map<emErrorCode, std::string> names{
      {emErrorCode::None, "None"},
      {emErrorCode::ParameterError, "ParameterError"},
      {emErrorCode::TimeOut, "TimeOut"},
      {emErrorCode::PreprocessError, "PreprocessError"},
      {emErrorCode::LoadMainManifestFailed, "LoadMainManifestFailed"},
      {emErrorCode::LoadResourcesManiFestFailed, "LoadResourcesManiFestFailed"},
      {emErrorCode::LoadResourcesPackagesFailed, "LoadResourcesPackagesFailed"},
      {emErrorCode::LoadNewMainManifestFailed, "LoadNewMainManifestFailed"},
      {emErrorCode::LoadNewResourcesManiFestFailed, "LoadNewResourcesManiFestFailed"},
      {emErrorCode::NotFindAssetBundle, "NotFindAssetBundle"},
      {emErrorCode::InvalidURL, "InvalidURL"},
      {emErrorCode::ServerNoResponse, "ServerNoResponse"},
      {emErrorCode::DownloadFailed, "DownloadFailed"},
      {emErrorCode::DownloadMainConfigFileFailed, "DownloadMainConfigFileFailed"},
      {emErrorCode::DownloadAssetBundleFailed, "DownloadAssetBundleFailed"},
      {emErrorCode::InvalidPackageName, "InvalidPackageName"},
  };
  auto it = names.find(code);
  return it != names.end() ? it->second : Engine::Format::Int(static_cast<int32_t>(code));
}
