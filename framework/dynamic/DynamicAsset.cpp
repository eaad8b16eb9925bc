/*
 * Puts a picture on whichever drawing component its object has and keeps it there from frame to
 * frame. LoadTexture works out which path applies, changes over in the texture cache when that
 * path changes, and leaves it to Apply to find the target and set the texture. Settle then records
 * what a sprite renderer was left showing, so that Update can skip the whole walk while Steady
 * finds nothing changed. Code that replaces the texture, sprite name or target has to clear
 * mSteady, since the raw pointers kept by Settle are good only while it is set.
 */
#include "framework/dynamic/DynamicAsset.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/RectTransform.h"
#include "framework/dynamic/DynamicAssetManager.h"
#include "framework/dynamic/LiveAsset.h"
#include "framework/dynamic/UiPictureTargets.h"
#include "framework/helpers/Extensions.h"

namespace {

constexpr int kReloadBelowWidth = 33;   // smaller pictures are asked for again every frame
constexpr int kAppliedAboveWidth = 127;  // a material already showing a wider one is left alone
const std::string kNoPicture = ".bytes";  // a data asset's path that names no picture

// The render layer has no skinned mesh renderer yet; once one registers under this name
// (a Renderer), it is a target like the others.
Engine::Component* FindSkinnedMeshRenderer(const Engine::GameObject& go) {
  // A hit is kept for good, while a miss is looked up again on the next call, so a type registered
  // late is still picked up.
  static const Engine::TypeInfo* type = nullptr;
  if (!type) type = Engine::TypeRegistry::Find("SkinnedMeshRenderer");
  return type ? dynamic_cast<Engine::Renderer*>(go.GetComponent(*type)) : nullptr;
}

}  // namespace

const Engine::TypeInfo& DynamicAsset::StaticType() {
  static const auto& t = Engine::TypeBuilder<DynamicAsset>("DynamicAsset").Done();
  return t;
}

Engine::Component* DynamicAsset::Find(Kind kind) const {
  Engine::GameObject& go = *gameObject();
  switch (kind) {
    case Kind::Image: return UiPictureTargets::FindImage(go);
    case Kind::RawImage: return UiPictureTargets::FindRawImage(go);
    case Kind::SpriteRenderer: return go.GetComponent<Engine::SpriteRenderer>();
    case Kind::SkeletonGraphic: return go.GetComponent<Engine::SkeletonGraphic>();
    case Kind::MeshRenderer: return go.GetComponent<Engine::MeshRenderer>();
    case Kind::SkinnedMeshRenderer: return FindSkinnedMeshRenderer(go);
    case Kind::Script: return go.GetComponent<SetTextureScript>();
    // The skeleton runtime has no renderer component yet: a mesh renderer never draws a
    // skeleton, and the skeleton steps wait for it.
    case Kind::SkeletonRenderer: return nullptr;
    case Kind::Count: break;
  }
  return nullptr;
}

// The order of calls decides the winner. The first kind found becomes mTarget, and from then on an
// ordinary kind with an empty slot answers null without a search, so callers must ask in order of
// precedence. The skeleton kinds skip that shortcut and can take over mTarget later.
Engine::Component* DynamicAsset::Target(Kind kind) {
  Engine::Ref<Engine::Component>& slot = mKinds[static_cast<int>(kind)];
  if (Engine::Component* found = slot.Get()) return found;
  const bool skeleton = kind == Kind::SkeletonGraphic || kind == Kind::SkeletonRenderer;
  if (!skeleton && mTarget) return nullptr;
  Engine::Component* found = Find(kind);
  if (found) {
    slot = found;
    mTarget = found;
    mTargetKind = kind;
    mSpriteTarget = kind == Kind::SpriteRenderer && !mKinds[static_cast<int>(Kind::Image)] &&
                    !mKinds[static_cast<int>(Kind::RawImage)];
    mSteady = false;
  }
  return found;
}

void DynamicAsset::Awake() {
  if (autoLoad && !isForPreView) LoadTexture(false);
}

void DynamicAsset::Start() {
  if (autoLoad && !isForPreView) LoadTexture(false);
}

void DynamicAsset::Update() {
  if (autoLoad && !Steady()) LoadTexture(false);
}

bool DynamicAsset::Steady() const {
  const DynamicAssetData* data = assetData.get();
  // The order of the tests matters. mSteady comes first because the kept pointers mean something
  // only while it is set, and a match with mSteadyData also proves that data is not null before
  // Edits is called on it.
  if (!mSteady || data != mSteadyData || !IsLiveAsset(assetData) || data->Edits() != mSteadyEdits) return false;
  const Engine::Texture2D& texture = *mSteadyTexture;
  // Named, not virtual: one load instead of a call through the table, for each picture.
  if (!texture.Token() || !texture.Token()->object || texture.Texture2D::width() < kReloadBelowWidth) return false;
  // mSteadyHold keeps the record alive even if the data asset has dropped it from its list.
  const SpriteInfo& record = *mSteadyRecord;
  const std::shared_ptr<Engine::Sprite>& sprite = record.sprite;
  // With the record and the renderer as the owners the count is 2; when the renderer takes another
  // sprite it falls to 1, and the frame is done in full. The first comparison also rules out a
  // null sprite, since Settle keeps a non-null one, so sprite->texture can be read.
  return sprite.get() == mSteadySprite && static_cast<uint32_t>(sprite.use_count()) == mSteadyShares && !record.isDirty &&
         sprite->texture.get() == mSteadyTexture;
}

// Every other target kind, and a picture named by targetPath, answers false here, so with autoLoad
// on they go through LoadTexture on each Update.
bool DynamicAsset::ShowsItAlready() const {
  // The checks of LoadTexture(false) and Apply, in their order, for the sprite renderer.
  if (!mSpriteTarget || !assetData || !IsLiveAsset(assetData)) return false;
  const std::string& path = assetData->path;
  if (path == kNoPicture || mCurrentPath != path) return false;
  if (!IsLiveAsset(mTexture) || mTexture->width() < kReloadBelowWidth) return false;
  // The cast holds because mSpriteTarget is set when Target stores a SpriteRenderer in mTarget,
  // and is worked out again whenever mTarget changes.
  const auto* renderer = static_cast<const Engine::SpriteRenderer*>(mTarget.Get());
  return renderer && ShowsItsSprite(*renderer, false);
}

void DynamicAsset::Settle() {
  mSteady = ShowsItAlready();
  if (!mSteady) {
    mSteadyHold.reset();
    return;
  }
  mSteadyData = assetData.get();
  mSteadyEdits = assetData->Edits();
  mSteadyTexture = mTexture.get();
  mSteadyHold = *assetData->FindSpriteInfo(_spriteName);
  mSteadyRecord = mSteadyHold.get();
  mSteadySprite = mSteadyRecord->sprite.get();
  // Taken after Apply, when the renderer has its share. mSteadyHold shares the record and not the
  // sprite, so it adds nothing to the number.
  mSteadyShares = static_cast<uint32_t>(mSteadyRecord->sprite.use_count());
}

void DynamicAsset::OnEnable() {
  for (Kind kind : {Kind::Image, Kind::RawImage, Kind::SpriteRenderer, Kind::MeshRenderer, Kind::SkinnedMeshRenderer})
    if (Target(kind)) return;
}

void DynamicAsset::OnDestroy() { GiveBack(); }

void DynamicAsset::GiveBack() {
  if (mCurrentPath.empty() || !mTexture) return;
  // The cache's own end (the run's) needs no count back, and must not make a new cache.
  if (DynamicAssetManager::applicationIsQuitting) return;
  // Path and writable flag together make the cache's key, so both must be what they were at the
  // load.
  if (auto* cache = DynamicAssetManager::Instance()) cache->RemoveTexture(mCurrentPath, textureWriteEnable);
}

void DynamicAsset::LoadTexture(bool forceLoad) {
  // Cleared before the early returns below, which leave without Settle.
  mSteady = false;
  const bool noData = !assetData || assetData->path == kNoPicture;
  if (noData && targetPath.empty()) return;
  const bool dataLive = IsLiveAsset(assetData);
  const bool reload = forceLoad || !IsLiveAsset(mTexture) || mTexture->width() < kReloadBelowWidth ||
                      (dataLive && mCurrentPath != assetData->path) || (!dataLive && mCurrentPath != targetPath);
  if (reload) {
    const std::string& path = noData ? targetPath : assetData->path;
    if (!noData && path.empty()) {
      Engine::Log::Error("Missing Path: " + assetData->GetName(), assetData.get());
      return;
    }
    // The count on the old path goes back before mCurrentPath is overwritten, since the old key is
    // lost after that.
    if (mCurrentPath != path) {
      if (!mCurrentPath.empty())
        if (auto* cache = DynamicAssetManager::Instance()) cache->RemoveTexture(mCurrentPath, textureWriteEnable);
      mCurrentPath = path;
    }
    DynamicAssetManager* cache = DynamicAssetManager::Instance();
    mTexture = cache ? cache->GetTexture(mCurrentPath, textureWriteEnable, HollinMain::Extensions::GetHierarchyPath(gameObject()))
                     : nullptr;
  }
  Apply(forceLoad);
  Settle();
}

void DynamicAsset::Apply(bool forceLoad) {
  using namespace UiPictureTargets;
  // A known sprite renderer comes before every kind still looked for: straight to it.
  if (mTargetKind == Kind::SpriteRenderer)
    if (auto* sprites = static_cast<Engine::SpriteRenderer*>(mTarget.Get()); sprites && !mKinds[static_cast<int>(Kind::Image)] && !mKinds[static_cast<int>(Kind::RawImage)])
      return ApplyToSpriteRenderer(*sprites, forceLoad);
  if (Engine::Component* image = Target(Kind::Image)) {
    // isForceNoUpdate protects a sprite that is already there; an empty image still gets its first
    // one.
    if (!(ImageSprite(*image) && isForceNoUpdate)) SetImageSprite(*image, CreateSprite(forceLoad));
    if (isAutoNativeSize && ImageSprite(*image)) SetImageNativeSize(*image);
  } else if (Engine::Component* raw = Target(Kind::RawImage)) {
    if (!(RawImageTexture(*raw) && isForceNoUpdate)) SetRawImageTexture(*raw, mTexture);
    if (isAutoNativeSize && IsLiveAsset(mTexture)) SetRawImageNativeSize(*raw);
  } else if (auto* sprites = static_cast<Engine::SpriteRenderer*>(Target(Kind::SpriteRenderer))) {
    ApplyToSpriteRenderer(*sprites, forceLoad);
  } else if (auto* skeleton = static_cast<Engine::SkeletonGraphic*>(Target(Kind::SkeletonGraphic))) {
    if (!(skeleton->overrideTexture && isForceNoUpdate) && skeleton->overrideTexture != mTexture)
      skeleton->overrideTexture = mTexture;
    if (isAutoNativeSize && IsLiveAsset(mTexture)) ApplyNativeSize(*skeleton);
  } else if (auto* mesh = static_cast<Engine::Renderer*>(Target(Kind::MeshRenderer))) {
    ApplyMesh(*mesh, false);
  } else if (auto* skinned = static_cast<Engine::Renderer*>(Target(Kind::SkinnedMeshRenderer))) {
    ApplyMesh(*skinned, true);
  } else if (auto* script = static_cast<SetTextureScript*>(Target(Kind::Script))) {
    if (auto material = script->GetMaterial(materialIndex); mTarget && material) material->SetTexture(nameId, mTexture);
  }
}

bool DynamicAsset::ShowsItsSprite(const Engine::SpriteRenderer& renderer, bool forceLoad) const {
  if (forceLoad || !renderer.sprite || !assetData) return false;
  const std::shared_ptr<SpriteInfo>* info = assetData->FindSpriteInfo(_spriteName);
  if (!info) return false;
  const SpriteInfo& record = **info;
  // renderer.sprite was found non-null above, so the equality test lets record.sprite be
  // dereferenced after it.
  return record.sprite == renderer.sprite && !record.isDirty && record.sprite->texture == mTexture && IsLiveAsset(mTexture);
}

void DynamicAsset::ApplyToSpriteRenderer(Engine::SpriteRenderer& renderer, bool forceLoad) {
  if (renderer.sprite && isForceNoUpdate) return;
  if (ShowsItsSprite(renderer, forceLoad)) return;  // what CreateSprite would answer, without a share a frame
  std::shared_ptr<Engine::Sprite> sprite = CreateSprite(forceLoad);
  if (renderer.sprite != sprite) renderer.sprite = std::move(sprite);
}

bool DynamicAsset::ShowsTexture(const Engine::Renderer& renderer) const {
  const auto& materials = renderer.sharedMaterials;
  if (materialIndex < 0 || materialIndex >= static_cast<int>(materials.size())) return false;
  const auto& material = materials[static_cast<size_t>(materialIndex)];
  return material && mTexture && material->mainTexture == mTexture && mTexture->width() > kAppliedAboveWidth;
}

// With the default materialIndex of -1 neither kind of mesh is changed: a skinned one returns at
// once, and a plain one first looks for a skeleton renderer, then fails the range test below.
void DynamicAsset::ApplyMesh(Engine::Renderer& renderer, bool skinned) {
  if (ShowsTexture(renderer)) return;
  if (!skinned) {
    if (Engine::Component* skeletonRenderer = Target(Kind::SkeletonRenderer)) return ApplySkeleton(*skeletonRenderer);
  } else if (materialIndex < 0) {
    return;
  }
  auto& materials = renderer.sharedMaterials;
  if (materialIndex < 0 || materialIndex >= static_cast<int>(materials.size())) return;
  // Writes into the material object itself, so whatever else holds the same material shows the
  // picture too.
  if (const auto& material = materials[static_cast<size_t>(materialIndex)]) material->SetTexture(nameId, mTexture);
}

void DynamicAsset::ApplySkeleton(Engine::Component&) {
  // Reached only once the skeleton runtime has a renderer (Find answers none until then).
}

// The caller must have checked that mTexture is live. A texture of 256 by 128 gives a sizeDelta of
// {256, 128}.
void DynamicAsset::ApplyNativeSize(Engine::Component& graphic) {
  if (auto* rect = graphic.gameObject()->GetComponent<Engine::RectTransform>())
    rect->sizeDelta = {static_cast<float>(mTexture->width()), static_cast<float>(mTexture->height())};
}

void DynamicAsset::SetDynamicAssetData(const std::shared_ptr<DynamicAssetData>& value) {
  // Runs while assetData is still the old asset, because SetSpriteName does nothing without one.
  // When there was no old asset, the name already set is therefore kept for the new one.
  if (value != assetData) SetSpriteName("");
  assetData = value;
  if (IsLiveAsset(value) && !value->path.empty()) LoadTexture(true);
}

void DynamicAsset::SetSpriteName(const std::string& value) {
  if (!assetData) return;
  mSteady = false;
  std::shared_ptr<Engine::Sprite> sprite;
  if (value.empty()) {
    _spriteName.clear();
  } else {
    _spriteName = value;
    sprite = CreateSprite(false);
  }
  if (Engine::Component* image = Target(Kind::Image))
    UiPictureTargets::SetImageSprite(*image, sprite);
  else if (auto* sprites = static_cast<Engine::SpriteRenderer*>(Target(Kind::SpriteRenderer)))
    sprites->sprite = sprite;
}

std::shared_ptr<Engine::Sprite> DynamicAsset::CreateSprite(bool forceReload) {
  std::shared_ptr<SpriteInfo> info = assetData ? assetData->GetSpriteInfo(_spriteName) : nullptr;
  if (!info) {
    Engine::Log::Info("ERROR: Not sprite info set for this with name:" + _spriteName, gameObject());
    return nullptr;
  }
  return info->CreateSprite(mTexture, forceReload);
}

Engine::Rect DynamicAsset::rect() {
  // The record is remembered as long as its name matches. An unnamed record answers for a name
  // such as "icon" without matching it, so it is looked up on each call.
  if (mSpriteInfo && mSpriteInfo->name == _spriteName) return mSpriteInfo->rect;
  if (!assetData || _spriteName.empty()) return {};
  mSpriteInfo = assetData->GetSpriteInfo(_spriteName);
  return mSpriteInfo ? mSpriteInfo->rect : Engine::Rect{};
}

// Reads the record that the last lookup in rect() stored; before any, the answer is the centre,
// {0.5, 0.5}.
Engine::Vector2 DynamicAsset::pivot() const { return mSpriteInfo ? mSpriteInfo->pivot : Engine::Vector2{0.5f, 0.5f}; }

Engine::Vector2 DynamicAsset::offset() const {
  return assetData && assetData->trimInfo ? assetData->trimInfo->GetCenterOffset() : Engine::Vector2{0, 0};
}

bool DynamicAsset::IsSpine() { return Target(Kind::SkeletonRenderer) != nullptr; }

// More than a question: a graphic found here is stored and becomes mTarget.
bool DynamicAsset::IsSpineUI() { return Target(Kind::SkeletonGraphic) != nullptr; }

void DynamicAsset::ChangeSpineSkeleton(const std::shared_ptr<Engine::SkeletonDataAsset>& dataAsset,
                                       const std::shared_ptr<DynamicAssetData>& data) {
  // mTarget is what an earlier search left. OnEnable does not look for a skeleton graphic, so
  // Apply or IsSpineUI must have found it first; otherwise nothing changes, the data asset
  // included.
  auto* skeleton = dynamic_cast<Engine::SkeletonGraphic*>(mTarget.Get());
  if (!skeleton) return;
  skeleton->skeletonDataAsset = dataAsset;
  skeleton->Initialize(true);
  assetData = data;
  mSteady = false;
}
