/*
 * Loads pictures from text assets, shares the textures by path and writable flag, and frees those
 * whose count is 0. GetTexture answers from mCached or decodes, and adds one count for each
 * success; RemoveTexture takes one off and drops the entry. ReleaseLoop, started by Init, visits
 * one entry a frame and destroys the texture of an uncounted one, leaving the entry itself so that
 * a later GetTexture can fill it again. LogStatusInfo reports the live entries in order of first
 * load.
 */
#include "framework/dynamic/DynamicAssetManager.h"

#include <malloc.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "engine/assets/Resources.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/TracedError.h"
#include "framework/core/G.h"
#include "framework/dynamic/LiveAsset.h"

namespace {

const char* FlagText(bool value) { return value ? "True" : "False"; }

std::string PadRight(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// The engine destroys an asset by clearing its token: handles and scripts see it gone,
// and whoever still holds a share keeps valid memory until it lets go.
void DestroyTexture(std::shared_ptr<Engine::Texture2D>& texture) {
  if (texture && texture->Token()) texture->Token()->object = nullptr;
  texture.reset();
}

double Megabytes(double bytes) { return bytes / 1048576.0; }

// At 4 bytes a pixel, 256 by 256 is 262144 bytes, or 524288 while the CPU copy is held.
double TextureBytes(const Engine::Texture2D& texture) {
  const double device = static_cast<double>(texture.width()) * texture.height() * Engine::BytesPerPixel(texture.format());
  return texture.HasPixels() ? device * 2 : device;  // the device's copy, and the CPU's while held
}

}  // namespace

const Engine::TypeInfo& DynamicAssetManager::StaticType() {
  static const auto& t = Engine::TypeBuilder<DynamicAssetManager>("DynamicAssetManager").Done();
  return t;
}

// "ui/a.bytes" with true gives "ui/a.bytes_True", so the writable and the other form of one file
// are separate entries. The 6 reserved is the length of "_False", the longer ending.
std::string DynamicAssetManager::KeyOf(const std::string& path, bool textureWritable) {
  std::string key;
  key.reserve(path.size() + 6);
  key.append(path).append("_").append(FlagText(textureWritable));
  return key;
}

void DynamicAssetManager::Init() {
  MonoSingleton<DynamicAssetManager>::Init();
  StartCoroutine(ReleaseLoop());
}

// Reports each failure by throwing, which GetTexture turns into a log line and null. A live
// texture of the entry is decoded into in place, so those who hold it see the new pixels without
// asking again.
std::shared_ptr<Engine::Texture2D> DynamicAssetManager::Decode(const TextureInfo& entry) {
  if (!LoadTextAssetFunc.Value()) throw std::runtime_error("no loader of text assets is installed");
  std::shared_ptr<Engine::TextAsset> asset = LoadTextAssetFunc.Value()(entry.path);
  if (!asset) throw std::runtime_error("no text asset at \"" + Engine::Log::Quote(entry.path) + "\"");
  // A picture that cannot be read is no texture, never a stand-in.
  auto texture = IsLiveAsset(entry.texture) ? entry.texture : std::make_shared<Engine::Texture2D>();
  if (!texture->LoadImage(asset->bytes(), !entry.writeable))
    throw std::runtime_error(std::string("the bytes are no picture: ") + Engine::Texture2D::LastDecodeError());
  // "ui/hero.bytes" is named "hero.bytes".
  const size_t slash = entry.path.rfind('/');
  texture->SetName(slash == std::string::npos ? entry.path : entry.path.substr(slash + 1));
  texture->wrapMode = Engine::TextureWrapMode::Clamp;
  return texture;
}

std::shared_ptr<Engine::Texture2D> DynamicAssetManager::GetTexture(const std::string& path, bool textureWritable,
                                                                   const std::string& name) {
  std::string key = KeyOf(path, textureWritable);
  TextureInfoPtr entry;
  bool fresh = false;
  if (auto it = mCached.find(key); it != mCached.end()) {
    entry = it->second;
    // A picture of 2 pixels or less is looked at again.
    if (IsLiveAsset(entry->texture) && entry->texture->width() > 2) {
      entry->setCount(entry->count() + 1);
      return entry->texture;
    }
  } else {
    entry = std::make_shared<TextureInfo>();
    entry->writeable = textureWritable;
    entry->path = path;
    entry->gameObjectName = name;
    fresh = true;
  }
  // On a throw nothing has been stored: a fresh entry is dropped, so the next call tries again,
  // and a known entry keeps its texture pointer and count.
  try {
    entry->texture = Decode(*entry);
  } catch (const std::exception& e) {
    const auto* traced = dynamic_cast<const Engine::TracedError*>(&e);
    Engine::Log::Error("Load Faild:" + Engine::Log::Quote(path) + "\n" + e.what() + "\n" + (traced ? traced->Trace() : ""));
    return nullptr;
  }
  entry->setCount(entry->count() + 1);
  if (fresh) {
    // Numbered at the first successful load; a later decode keeps the number, and with it the
    // place in KeysInOrder.
    entry->sequence = mNextSequence++;
    mCached.emplace(std::move(key), entry);
  }
  return entry->texture;
}

void DynamicAssetManager::RemoveTexture(const std::string& path, bool textureWritable) {
  if (path.empty()) return;
  const std::string key = KeyOf(path, textureWritable);
  auto it = mCached.find(key);
  if (it == mCached.end()) {
    Engine::Log::Warning("not find: " + Engine::Log::Quote(key));
    return;
  }
  // Whatever its count: the skin kit removes a recoloured texture to get the file's pixels back.
  it->second->setCount(it->second->count() - 1);
  // An entry with a count of 3 goes as well. Holders keep their shares of the texture, and the
  // next GetTexture for this key makes a new entry and decodes the file again.
  mCached.erase(it);
}

void DynamicAssetManager::DisposeDynamicAsset() { Engine::Resources::UnloadUnusedAssets(); }

// Returns copies, so a caller can go on walking them while the cache changes. Sequence numbers are
// unique, so the key never decides the sort.
std::vector<std::string> DynamicAssetManager::KeysInOrder() const {
  std::vector<std::pair<uint64_t, std::string>> order;
  order.reserve(mCached.size());
  for (const auto& [key, entry] : mCached) order.emplace_back(entry->sequence, key);
  std::sort(order.begin(), order.end());
  std::vector<std::string> keys;
  keys.reserve(order.size());
  for (auto& [sequence, key] : order) keys.push_back(std::move(key));
  return keys;
}

Engine::Routine DynamicAssetManager::ReleaseLoop() {
  // Not isActiveAndEnabled: the loop begins inside the wake, before the component counts as enabled.
  while (enabled() && gameObject()->activeInHierarchy()) {
    if (logDetails) Engine::Log::Info(LogStatusInfo());
    co_await G::OneSecond;
    // One entry a frame, so a large cache never costs one frame much.
    for (const std::string& key : KeysInOrder()) {
      co_await Engine::NextFrame{};
      // Looked up again because the entry may have been removed while the coroutine waited for the
      // frame.
      auto it = mCached.find(key);
      if (it != mCached.end() && it->second->count() == 0) DestroyTexture(it->second->texture);
    }
    co_await G::OneSecond;
    if (isAutoCallArboReleaseEnabled) DisposeDynamicAsset();
  }
}

std::string DynamicAssetManager::LogStatusInfo() const {
  int live = 0;
  double bytes = 0;
  std::string lines;
  for (const std::string& key : KeysInOrder()) {
    // at() cannot miss: the keys come from the same map, and nothing in this loop changes it.
    const TextureInfo& entry = *mCached.at(key);
    if (!IsLiveAsset(entry.texture)) continue;
    ++live;
    const double size = TextureBytes(*entry.texture);
    bytes += size;
    lines += "References: " + Engine::Format::Int(entry.count()) + " <-- <color=green>" +
             Engine::Format::Fixed(Megabytes(size), 1) + "MB " + PadRight(entry.path, 60) +
             "</color> writable: " + PadRight(FlagText(entry.writeable), 10) + "   GO: <color=green>" +
             entry.gameObjectName + "</color>\n";
  }
  // These are glibc's figures: uordblks is the memory in use from the ordinary heap, hblkhd what
  // large blocks took by mmap.
  const struct mallinfo2 heap = mallinfo2();
  std::string text = "Total Textures: " + Engine::Format::Int(live) + "  <color=red>Memories: " +
                     Engine::Format::Fixed(Megabytes(bytes), 1) + "MB/" +
                     Engine::Format::Fixed(Megabytes(static_cast<double>(heap.uordblks + heap.hblkhd)), 1) +
                     "MB</color>\n" + lines;
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// Made on the first call; later calls get the same sprite.
std::shared_ptr<Engine::Sprite> DynamicAssetManager::transparentSprite() {
  auto& sprite = m_TransparentSprite.Value();
  if (sprite) return sprite;
  auto texture = std::make_shared<Engine::Texture2D>(2, 2);
  // Four bytes a pixel, so 2 by 2 is 16 bytes and four rounds: white with an alpha of 0.
  for (size_t i = 0; i < texture->pixels().size(); i += 4) {
    auto& p = texture->pixels();
    p[i] = p[i + 1] = p[i + 2] = 255;
    p[i + 3] = 0;
  }
  sprite = Engine::Sprite::Create(texture, {0, 0, 2, 2}, {0, 0}, 100);
  sprite->SetName("transparentSprite");
  return sprite;
}
