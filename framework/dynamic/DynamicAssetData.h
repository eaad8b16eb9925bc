#pragma once
// Describes a run-time picture: the asset path of its ".bytes" picture, how it was
// trimmed, and the sprites cut from it. A data asset made by the content's
// authors (an ".asset" file: {"type": "DynamicAssetData", "fields": {"path": ...,
// "trimInfo": {...}, "sprites": [{...}, ...]}}); the sprites made from it are
// cached by name while it lives.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/core/Asset.h"
#include "engine/core/Rect.h"
#include "engine/render/Sprite.h"
#include "framework/dynamic/SharedRecordFields.h"
#include "framework/dynamic/SpriteInfo.h"
#include "framework/dynamic/TrimInfo.h"

class DynamicAssetData final : public Engine::ScriptableObject {
  ARBO_TYPE(DynamicAssetData, Engine::ScriptableObject)
 public:
  using SpriteList = std::vector<std::shared_ptr<SpriteInfo>>;

  std::string path;
  std::shared_ptr<TrimInfo> trimInfo;
  SpriteList sprites;
  static constexpr auto SerialisedFields() {
    using D = DynamicAssetData;
    return std::tuple{Engine::FieldDef{"path", &D::path}, Engine::FieldDef{"trimInfo", &D::trimInfo},
                      Engine::FieldDef{"sprites", &D::sprites}};
  }

  int Count() const { return static_cast<int>(sprites.size()); }
  // A trim record whose full size is known.
  bool IsTrimValid() const { return trimInfo && trimInfo->originWidth != 0 && trimInfo->originHeight != 0; }
  bool Contains(const std::string& name) const;
  // The first unnamed record when there is one (it stands for every name), else the
  // first of that name; none when neither.
  std::shared_ptr<SpriteInfo> GetSpriteInfo(const std::string& name) const;
  // The same record without taking a share (the per-frame path).
  const std::shared_ptr<SpriteInfo>* FindSpriteInfo(const std::string& name) const;
  // The list itself for an empty match; else the named records whose names hold
  // every space-separated word of match, ignoring ASCII case.
  SpriteList GetListOfSprites(const std::string& match) const;
  // The cached sprite of that name when it was made from this texture, else the
  // first record of that name made into one; none when no record has the name.
  std::shared_ptr<Engine::Sprite> GetSprite(const std::string& spriteName, const std::shared_ptr<Engine::Texture2D>& texture);
  // The cached sprite of the record's name when it was made from this texture, else
  // the record's own, kept in the record and in the cache.
  std::shared_ptr<Engine::Sprite> GetSprite(const std::shared_ptr<SpriteInfo>& spriteInfo, const std::shared_ptr<Engine::Texture2D>& texture);
  // None out of range.
  std::shared_ptr<SpriteInfo> RectAt(int index) const;
  void Remove(const std::shared_ptr<SpriteInfo>& selected);
  void Remove(const SpriteList& selected);
  // Updates rect and textureGUID of the first record of that name, or appends one.
  void Add(const std::string& name, const Engine::Rect& rect, const std::string& guid);

  // Run-time cache of made sprites by name (not stored).
  std::map<std::string, std::shared_ptr<Engine::Sprite>> mSpriteDict;

  // Counts the changes of path and of the record list (its length or storage) seen by
  // the calls: a steady DynamicAsset compares this number, not its own strings.
  uint32_t Edits() const {
    if (path != mSeenPath || sprites.size() != mSeenCount || sprites.data() != mSeenRecords) {
      mSeenPath = path;
      mSeenCount = sprites.size();
      mSeenRecords = sprites.data();
      ++mEdits;
    }
    return mEdits;
  }

 private:
  mutable std::string mSeenPath;
  mutable size_t mSeenCount = 0;
  mutable const std::shared_ptr<SpriteInfo>* mSeenRecords = nullptr;
  mutable uint32_t mEdits = 0;
};
