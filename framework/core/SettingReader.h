/*
 * Gives the shared reader base the two resource names it needs, one for the container's settings
 * and one for a sub-game's settings.
 */
#pragma once
#include "framework/core/IScriptableObjectReader.h"
#include "framework/core/SettingAsset.h"

// The configuration as every module reads it: SettingReader::ScriptableObject().
class SettingReader : public IScriptableObjectReader<SettingReader, SettingAsset> {
 protected:
  std::string ScriptableObjectAssetNameInResources() override { return "SettingAsset"; }
  std::string SubGameScriptableObjectAssetNameInResources() override { return "SubGameSettingAsset"; }
};
