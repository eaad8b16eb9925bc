/*
 * Describes a scene layout as JSON records and wraps it in a class that loads and saves it.
 * SceneConfigData holds a list of objects, each with an asset name, a placement and a parent name.
 * The small vector and quaternion records exist beside the engine's math types because JSON
 * reading and writing need JsonFields, and they convert both ways.
 */
#pragma once
// The scene-layout file a manifest's SceneConfigPath points at: which assets
// to place where. Nothing reads it at run time; tools do.
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "content/paths/JsonRecord.h"
#include "engine/core/Math.h"

struct SceneConfigData {
  struct Vector3Data {
    float x = 0, y = 0, z = 0;
    Engine::Vector3 ToVector3() const { return {x, y, z}; }
    // The braces fill the members by position, so this depends on x, y, z being declared in that
    // order.
    static Vector3Data From(const Engine::Vector3& v) { return {v.x, v.y, v.z}; }
    static auto JsonFields() {
      using JsonRecord::Field;
      return std::make_tuple(Field("x", &Vector3Data::x), Field("y", &Vector3Data::y), Field("z", &Vector3Data::z));
    }
  };
  struct QuaternionData {
    // All four parts start at 0, so a rotation absent from the file reads as four zeros, not as
    // the identity, which has w = 1.
    float x = 0, y = 0, z = 0, w = 0;
    // The engine constructor takes w first, while this record declares and stores it last.
    Engine::Quaternion ToQuaternion() const { return Engine::Quaternion(w, x, y, z); }
    static QuaternionData From(const Engine::Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
    static auto JsonFields() {
      using JsonRecord::Field;
      return std::make_tuple(Field("x", &QuaternionData::x), Field("y", &QuaternionData::y),
                             Field("z", &QuaternionData::z), Field("w", &QuaternionData::w));
    }
  };
  struct SceneObject {
    std::optional<std::string> AssetName;
    // Position, Scale and Rotation are held by value, so a null in the file leaves their start
    // values. A missing Scale is therefore 0, 0, 0.
    Vector3Data Position;
    Vector3Data Scale;
    QuaternionData Rotation;
    std::optional<std::string> ParentName;
    static auto JsonFields() {
      using JsonRecord::Field;
      return std::make_tuple(Field("AssetName", &SceneObject::AssetName), Field("Position", &SceneObject::Position),
                             Field("Scale", &SceneObject::Scale), Field("Rotation", &SceneObject::Rotation),
                             Field("ParentName", &SceneObject::ParentName));
    }
  };

  std::optional<std::string> LevelName;
  // Starts as an empty list, but a null in the file leaves it without a value, so test it before
  // use.
  JsonRecord::List<std::shared_ptr<SceneObject>> SceneObjects = std::vector<std::shared_ptr<SceneObject>>{};

  static auto JsonFields() {
    using JsonRecord::Field;
    return std::make_tuple(Field("LevelName", &SceneConfigData::LevelName),
                           Field("SceneObjects", &SceneConfigData::SceneObjects));
  }
};

class SceneConfig {
 public:
  static inline const std::string EXTENSION_NAME = ".txt";
  // scene_path + "Config.txt".
  static std::string GetSceneConfigPath(const std::string& scene_path);

  std::shared_ptr<SceneConfigData> Data = std::make_shared<SceneConfigData>();

  // True when read; otherwise Data keeps what it held.
  bool Load(const std::string& file_name);
  // Takes the JSON text itself rather than a file name.
  bool LoadFromString(const std::string& str);
  bool Save(const std::string& file_name) const;
};
