/*
 * Loads and saves the scene layout in Data through the shared JSON reader and writer.
 */
#include "content/paths/SceneConfig.h"

#include "content/paths/SimpleJsonReader.h"
#include "content/paths/SimpleJsonWriter.h"

// An extension in scene_path is kept: "a/b.x" gives "a/b.xConfig.txt".
std::string SceneConfig::GetSceneConfigPath(const std::string& scene_path) { return scene_path + "Config" + EXTENSION_NAME; }

bool SceneConfig::Load(const std::string& file_name) { return SimpleJsonReader::ReadFromFile(Data, file_name); }

bool SceneConfig::LoadFromString(const std::string& str) { return SimpleJsonReader::ReadFromString(Data, str); }

bool SceneConfig::Save(const std::string& file_name) const { return SimpleJsonWriter::WriteToFile(Data, file_name); }
