#pragma once
// Component and asset types the asset tests name in their template, scene and
// asset files, and the fixture that registers them.
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "tests/support/TestEngine.h"

namespace AssetTest {

// Hooks seen by the test components, in order: "Awake <object> <type>", "Enable ...".
std::vector<std::string>& Events();

class Probe : public Engine::Component {
  ARBO_TYPE(Probe, Engine::Component)
 public:
  int value = 0;
  void Awake() override;
  void OnEnable() override;
};

class Mover : public Engine::Component {
  ARBO_TYPE(Mover, Engine::Component)
 public:
  float speed = 0;
  int count = 0;
  bool flag = false;
  std::string label;
  Engine::Vector2 size{0, 0};
  Engine::Vector3 direction{0, 0, 0};
  Engine::Vector4 box{0, 0, 0, 0};
  Engine::Quaternion turn{1, 0, 0, 0};
  Engine::Color tint;
  std::vector<int> steps;
  Engine::Ref<Engine::GameObject> target;
  Engine::Ref<Probe> probe;
  Engine::Ref<Engine::Transform> anchor;
  std::vector<Engine::Ref<Engine::GameObject>> links;
  std::shared_ptr<Engine::TextAsset> text;
  std::shared_ptr<Engine::Texture2D> picture;
  std::shared_ptr<Engine::GameObjectTemplate> spawn;

  // What the fields held when Awake ran.
  float speedAtAwake = -1;
  bool targetAtAwake = false;
  bool probeAtAwake = false;
  bool textAtAwake = false;

  void Awake() override;
  void OnEnable() override;
};

class GameSettings : public Engine::ScriptableObject {
  ARBO_TYPE(GameSettings, Engine::ScriptableObject)
 public:
  std::string title;
  int level = 0;
  std::vector<std::string> names;
  Engine::Color tint;
  std::shared_ptr<Engine::TextAsset> notes;
  std::shared_ptr<GameSettings> next;
};

class OtherSettings : public Engine::ScriptableObject {
  ARBO_TYPE(OtherSettings, Engine::ScriptableObject)
 public:
  int x = 0;
};

class AssetFixture : public ArboTest::TestEngine {
 protected:
  void SetUp() override;
  void WriteResource(const std::string& relative, const std::string& content) {
    WriteAppFile("Resources/" + relative, content);
  }
  // A PNG of w x h RGBA pixels.
  static std::string Png(int w, int h, const std::vector<uint8_t>& rgba);
  static std::string Jpg(int w, int h);
  // Error lines that mention every one of the texts.
  int ErrorsWith(const std::vector<std::string>& texts) const;
};

}  // namespace AssetTest
