#pragma once
// Run-time pictures as ".bytes" files under Resources/Pictures, made by the test,
// loaded by the resources (the wiring's facade stands above this layer), each load
// counted.
#include <map>
#include <memory>
#include <string>

#include "engine/assets/Resources.h"
#include "engine/assets/TextAsset.h"
#include "engine/types/EngineTypes.h"
#include "framework/FrameworkTypes.h"
#include "framework/dynamic/DynamicAsset.h"
#include "framework/dynamic/DynamicAssetManager.h"
#include "tests/support/TestEngine.h"
#include "tests/support/TestPictures.h"

namespace ArboTest {

class DynamicAssetFixture : public TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    Engine::RegisterEngineTypes();
    RegisterFrameworkTypes();
    WritePicture("cat", 64, 48);
    WritePicture("dog", 128, 64);
    WritePicture("big", 256, 256);
    WritePicture("tiny", 16, 16);
    WriteAppFile("Resources/Pictures/broken.bytes", "no picture at all, only words");
    DynamicAssetManager::LoadTextAssetFunc = [this](const std::string& path) {
      ++mLoads[path];
      return Engine::Resources::Load<Engine::TextAsset>(path);
    };
  }

  void WritePicture(const std::string& name, int width, int height) {
    WriteAppFile("Resources/Pictures/" + name + ".bytes", Png(width, height));
  }
  static std::string Path(const std::string& name) { return "Pictures/" + name; }
  static DynamicAssetManager& Cache() { return *DynamicAssetManager::Instance(); }
  static int CountOf(const std::string& path, bool writable = false) {
    auto& cached = Cache().mCached;
    auto it = cached.find(DynamicAssetManager::KeyOf(path, writable));
    return it == cached.end() ? -1 : it->second->count();
  }
  // The entry's texture, none when released or not cached.
  static std::shared_ptr<Engine::Texture2D> CachedTexture(const std::string& path, bool writable = false) {
    auto& cached = Cache().mCached;
    auto it = cached.find(DynamicAssetManager::KeyOf(path, writable));
    return it == cached.end() ? nullptr : it->second->texture;
  }
  // A data asset over a picture with named sprite records {name, x, y, w, h}.
  struct Cut {
    std::string name;
    Engine::Rect rect;
  };
  static std::shared_ptr<DynamicAssetData> Data(const std::string& path, std::initializer_list<Cut> cuts = {}) {
    auto data = std::make_shared<DynamicAssetData>();
    data->SetName("data_" + path);
    data->path = path;
    for (const Cut& c : cuts) data->Add(c.name, c.rect, "guid");
    return data;
  }

  std::map<std::string, int> mLoads;
};

}  // namespace ArboTest
