/*
 * Searches, filters and edits a picture's list of sprite records, and makes sprites from them for
 * a given texture. Lookups by name are linear walks that skip null records and stop at the first
 * match. Made sprites are kept in mSpriteDict by name, and the texture is compared on each hit, so
 * a sprite cut from a replaced texture is not handed out again.
 */
#include "framework/dynamic/DynamicAssetData.h"

#include <algorithm>
#include <sstream>

#include "framework/texts/AsciiLower.h"

const Engine::TypeInfo& DynamicAssetData::StaticType() {
  static const auto& t = Engine::TypeBuilder<DynamicAssetData>("DynamicAssetData").Done();
  return t;
}

bool DynamicAssetData::Contains(const std::string& name) const {
  return std::any_of(sprites.begin(), sprites.end(), [&](const auto& s) { return s && s->name == name; });
}

// Two passes, so an unnamed record wins wherever it stands: with records "a" and "", asking for
// "a" gives the second. The result points into sprites and is void once the list changes.
const std::shared_ptr<SpriteInfo>* DynamicAssetData::FindSpriteInfo(const std::string& name) const {
  for (const auto& s : sprites)
    if (s && s->name.empty()) return &s;
  for (const auto& s : sprites)
    if (s && s->name == name) return &s;
  return nullptr;
}

std::shared_ptr<SpriteInfo> DynamicAssetData::GetSpriteInfo(const std::string& name) const {
  const auto* found = FindSpriteInfo(name);
  return found ? *found : nullptr;
}

DynamicAssetData::SpriteList DynamicAssetData::GetListOfSprites(const std::string& match) const {
  if (match.empty()) return sprites;
  std::vector<std::string> words;
  // "icon gold" finds "Gold_Icon_02" and not "icon_red". A match of blanks gives no words, and
  // then every named record passes.
  std::istringstream in(AsciiLower(match));
  for (std::string word; in >> word;) words.push_back(word);
  SpriteList out;
  for (const auto& s : sprites) {
    if (!s || s->name.empty()) continue;
    const std::string name = AsciiLower(s->name);
    if (std::all_of(words.begin(), words.end(), [&](const std::string& w) { return name.find(w) != std::string::npos; }))
      out.push_back(s);
  }
  return out;
}

std::shared_ptr<Engine::Sprite> DynamicAssetData::GetSprite(const std::string& spriteName,
                                                            const std::shared_ptr<Engine::Texture2D>& texture) {
  if (auto it = mSpriteDict.find(spriteName); it != mSpriteDict.end() && it->second && it->second->texture == texture)
    return it->second;
  for (const auto& s : sprites)
    if (s && s->name == spriteName) return GetSprite(s, texture);
  return nullptr;
}

std::shared_ptr<Engine::Sprite> DynamicAssetData::GetSprite(const std::shared_ptr<SpriteInfo>& spriteInfo,
                                                            const std::shared_ptr<Engine::Texture2D>& texture) {
  if (!spriteInfo) return nullptr;
  if (auto it = mSpriteDict.find(spriteInfo->name); it != mSpriteDict.end() && it->second && it->second->texture == texture)
    return it->second;
  auto sprite = spriteInfo->CreateSprite(texture, false);
  // A failed creation is not kept, so the next call tries again.
  if (sprite) mSpriteDict[spriteInfo->name] = sprite;
  return sprite;
}

std::shared_ptr<SpriteInfo> DynamicAssetData::RectAt(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return sprites[static_cast<size_t>(index)];
}

void DynamicAssetData::Remove(const std::shared_ptr<SpriteInfo>& selected) {
  if (auto it = std::find(sprites.begin(), sprites.end(), selected); it != sprites.end()) sprites.erase(it);
}

// selected must not be this object's own sprites, as erasing would shift the list under the loop;
// GetListOfSprites returns a copy that can be passed.
void DynamicAssetData::Remove(const SpriteList& selected) {
  for (const auto& s : selected) Remove(s);
}

void DynamicAssetData::Add(const std::string& name, const Engine::Rect& rect, const std::string& guid) {
  for (const auto& s : sprites)
    if (s && s->name == name) {
      // Border, pivot and the rest of an existing record stay as they are.
      s->rect = rect;
      s->textureGUID = guid;
      return;
    }
  auto record = std::make_shared<SpriteInfo>();
  record->name = name;
  record->rect = rect;
  record->textureGUID = guid;
  sprites.push_back(std::move(record));
}
