#pragma once
// The one cache of run-time textures: pictures shipped as ".bytes" text assets,
// decoded once per path and readability, counted per request, and freed by a
// release loop about every 2 s once nobody counts on them. Main thread only.
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>
#include <memory>
#include <string>

#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/PerRun.h"
#include "engine/render/Sprite.h"
#include "engine/routine/Routine.h"
#include "framework/core/MonoSingleton.h"

class DynamicAssetManager : public MonoSingleton<DynamicAssetManager> {
  ARBO_TYPE(DynamicAssetManager, Engine::MonoBehaviour)
 public:
  // One cache entry.
  class TextureInfo {
   public:
    int count() const { return _count; }
    void setCount(int value) { _count = value < 0 ? 0 : value; }

    int32_t _count = 0;
    std::shared_ptr<Engine::Texture2D> texture;  // none once released
    bool writeable = false;                      // keeps a CPU-readable copy of its pixels
    std::string path;
    std::string gameObjectName;                  // who asked first, for the status text
    uint64_t sequence = 0;                       // when it joined the table: the table's order
  };
  using TextureInfoPtr = std::shared_ptr<TextureInfo>;

  // Loads the text asset at a path; filled by the wiring with the loading facade
  // (sub-game content first, then the main app's, the built-in resources under All).
  // Unset, every picture is missing.
  static inline Engine::PerRun<std::function<std::shared_ptr<Engine::TextAsset>(const std::string& path)>>
      LoadTextAssetFunc;

  // path + "_" + "True" or "False".
  static std::string KeyOf(const std::string& path, bool textureWritable);

  // The cached texture for path and readability, decoded when needed; each request
  // that answers a texture counts once. None on failure ("Load Faild:" logged, no entry).
  std::shared_ptr<Engine::Texture2D> GetTexture(const std::string& path, bool textureWritable, const std::string& name);
  // Drops the entry whatever its count (its texture lives on while held); an unknown
  // key warns "not find: <key>"; an empty path does nothing.
  void RemoveTexture(const std::string& path, bool textureWritable);
  void RemoveAll() { mCached.clear(); }
  // The engine's unload of unreferenced assets, whose first step is the Lua full collection.
  void DisposeDynamicAsset();
  std::string LogStatusInfo() const;

  // A 2x2 fully transparent sprite, made on first use and shared for the run.
  static std::shared_ptr<Engine::Sprite> transparentSprite();

  // The keys in the order their entries joined the table.
  std::vector<std::string> KeysInOrder() const;

  std::unordered_map<std::string, TextureInfoPtr> mCached;
  bool logDetails = false;
  bool isAutoCallArboReleaseEnabled = true;
  static inline Engine::PerRun<std::shared_ptr<Engine::Sprite>> m_TransparentSprite;

 protected:
  void Init() override;

 private:
  Engine::Routine ReleaseLoop();
  // Decodes the picture at the entry's path into a new texture; throws with the reason.
  static std::shared_ptr<Engine::Texture2D> Decode(const TextureInfo& entry);
  uint64_t mNextSequence = 0;
};
