/*
 * Moves the raw manifest between JSON and memory through the shared reader and writer, and turns
 * it round for lookup. The record maps each package to its assets and scenes; Build produces the
 * opposite direction, from asset or scene to package.
 */
#include "content/paths/ResourcesManifestRawData.h"

#include "content/paths/SimpleJsonReader.h"
#include "content/paths/SimpleJsonWriter.h"
#include "engine/core/Format.h"

namespace {

// Upper-case hexadecimal digits without leading zeros ("0" for 0).
std::string UpperHex(uint32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // Takes the lowest four bits each round and puts their digit in front: 0x1AF gives "F", "AF",
  // then "1AF". The test comes last so that 0 still yields one digit.
  do {
    text.insert(text.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  return text;
}

std::string Trim(const std::string& text) {
  static constexpr const char* kSpace = " \t\r\n\f\v";
  const size_t first = text.find_first_not_of(kSpace);
  // Text of white space only has no first position, and substr would throw on npos.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace

std::string ResourcesManifestRawData::AssetBundle::ToString() const {
  return "\n" + AssetBundleName.value_or("") + "\nSize:" + Engine::Format::Int(Size) + "\nCrc:" + UpperHex(Crc);
}

std::shared_ptr<ResourcesManifestRawData> ResourcesManifestRawData::Load(const std::string& file_name) {
  return SimpleJsonReader::ReadFromFile<ResourcesManifestRawData>(file_name);
}

std::shared_ptr<ResourcesManifestRawData> ResourcesManifestRawData::LoadContent(const std::string& content) {
  return SimpleJsonReader::ReadFromString<ResourcesManifestRawData>(Trim(content));
}

bool ResourcesManifestRawData::Save(const std::string& file_name) const {
  return SimpleJsonWriter::WriteToFile(*this, file_name);
}

// Never returns null: without packages the lookups are just empty. The table is walked in its
// stored order, which fixes the order of names in AssetTable and which package wins in SceneTable.
std::shared_ptr<ResourcesManifestData> ResourcesManifestRawData::Build() const {
  auto data = std::make_shared<ResourcesManifestData>();
  if (!AssetBundles) return data;
  for (const auto& [name, bundle] : *AssetBundles) {
    if (!bundle) continue;
    // The lists are optional, since a null in the JSON leaves them without a value.
    if (bundle->Assets)
      for (const std::string& asset : *bundle->Assets) data->AssetTable[asset].push_back(name);
    // emplace leaves an existing entry alone, so if packages A and then B list the same scene, it
    // stays with A.
    if (bundle->Scenes)
      for (const std::string& scene : *bundle->Scenes) data->SceneTable.emplace(scene, name);
  }
  return data;
}
