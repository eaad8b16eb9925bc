// The run-time texture component: which target takes the picture, reloads and the
// count it holds on the cache, sprite records, and releasing many pictures.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/skeleton/SkeletonGraphic.h"
#include "tests/framework/DynamicAssetFixture.h"

namespace {

using ArboTest::DynamicAssetFixture;

// Follows the component from its fields to the picture on its target, and checks the count it
// holds on the cache along the way. A path or a data asset names the picture, the cache supplies
// the texture, and for a sprite renderer a record cuts the sprite. Fields written directly are
// noticed at the next Step(), while SetSpriteName(), SetDynamicAssetData() and LoadTexture() act
// within the call. A count taken for a path has to be given back when the path changes or the
// object is destroyed, or the entry would stay in the cache.
class DynamicAssetTest : public DynamicAssetFixture {
 protected:
  // A component on go showing the picture, set before it wakes.
  DynamicAsset* Show(Engine::GameObject* go, const std::string& path, std::shared_ptr<DynamicAssetData> data = nullptr) {
    // Outside a batch the component would wake inside AddComponent(), before the fields below are
    // set.
    mRuntime->BeginBatch();
    auto* asset = go->AddComponent<DynamicAsset>();
    // This must read data before the next line moves it away. The blank path leaves the data asset
    // as the one source of the picture.
    asset->targetPath = data ? "" : path;
    asset->assetData = std::move(data);
    asset->materialIndex = 0;
    mRuntime->EndBatch();
    return asset;
  }
  // Gives the mesh one material, in the slot 0 that Show() selects, and returns it so that a test
  // can see which texture arrived.
  static std::shared_ptr<Engine::Material> AddMesh(Engine::GameObject* go) {
    auto* mesh = go->AddComponent<Engine::MeshRenderer>();
    mesh->sharedMaterials = {std::make_shared<Engine::Material>()};
    return mesh->sharedMaterials[0];
  }
};

// Which of the kinds on one object takes the picture.
enum class Taker { Sprite, Skeleton, Mesh, Script };
struct TargetCase {
  const char* label;
  std::vector<Taker> kinds;  // added in this order
  Taker expected;
};

// In the cases with two kinds the losing one is added first, so a choice by order of adding would
// fail. Together they fix the order: sprite renderer, skeleton graphic, mesh, script.
const TargetCase kTargets[] = {
    {"sprite renderer before mesh", {Taker::Mesh, Taker::Sprite}, Taker::Sprite},
    {"skeleton graphic before mesh", {Taker::Mesh, Taker::Skeleton}, Taker::Skeleton},
    {"sprite renderer before skeleton graphic", {Taker::Skeleton, Taker::Sprite}, Taker::Sprite},
    {"mesh before the script", {Taker::Script, Taker::Mesh}, Taker::Mesh},
    {"the script alone", {Taker::Script}, Taker::Script},
    {"mesh alone", {Taker::Mesh}, Taker::Mesh},
};

TEST_F(DynamicAssetTest, TheFirstKindInTheOrderTakesThePicture) {
  for (const TargetCase& c : kTargets) {
    SCOPED_TRACE(c.label);
    Engine::GameObject* go = Engine::GameObject::Create(c.label);
    Engine::SpriteRenderer* sprites = nullptr;
    Engine::SkeletonGraphic* skeleton = nullptr;
    std::shared_ptr<Engine::Material> material;
    SetTextureScript* script = nullptr;
    for (Taker kind : c.kinds) {
      if (kind == Taker::Sprite) sprites = go->AddComponent<Engine::SpriteRenderer>();
      if (kind == Taker::Skeleton) skeleton = go->AddComponent<Engine::SkeletonGraphic>();
      if (kind == Taker::Mesh) material = AddMesh(go);
      if (kind == Taker::Script) script = go->AddComponent<SetTextureScript>();
    }
    // One unnamed record with an empty rectangle fits any sprite name and covers the whole
    // picture, so the same data serves all the kinds.
    DynamicAsset* asset = Show(go, "", Data(Path("dog"), {{"", {}}}));
    Step();
    const auto texture = asset->mainTexture();
    ASSERT_TRUE(texture);
    const bool spriteShown = sprites && sprites->sprite && sprites->sprite->texture == texture;
    const bool skeletonShown = skeleton && skeleton->overrideTexture == texture;
    const bool meshShown = material && material->mainTexture == texture;
    EXPECT_EQ(spriteShown, c.expected == Taker::Sprite);
    EXPECT_EQ(skeletonShown, c.expected == Taker::Skeleton);
    EXPECT_EQ(meshShown, c.expected == Taker::Mesh);
    Engine::Object* expected = c.expected == Taker::Sprite     ? static_cast<Engine::Object*>(sprites)
                               : c.expected == Taker::Skeleton ? static_cast<Engine::Object*>(skeleton)
                               : c.expected == Taker::Script   ? static_cast<Engine::Object*>(script)
                                                               : go->GetComponent<Engine::MeshRenderer>();
    EXPECT_EQ(asset->target(), expected);
  }
}

TEST_F(DynamicAssetTest, APathChangeGivesBackTheOldCountAndTakesTheNew) {
  auto* go = Engine::GameObject::Create("pic");
  auto material = AddMesh(go);
  DynamicAsset* asset = Show(go, Path("dog"));
  Step();
  EXPECT_EQ(CountOf(Path("dog")), 1);
  EXPECT_EQ(material->mainTexture, CachedTexture(Path("dog")));
  asset->targetPath = Path("big");
  Step();
  // Giving back the last count removes the entry itself, unlike the release loop, which frees a
  // texture and leaves its entry at 0.
  EXPECT_EQ(CountOf(Path("dog")), -1);
  EXPECT_EQ(CountOf(Path("big")), 1);
  EXPECT_EQ(asset->currentPath(), Path("big"));
  EXPECT_EQ(material->mainTexture, CachedTexture(Path("big")));
  // Already showing a picture wider than 127 pixels: left alone, not asked for again.
  Step(3);
  EXPECT_EQ(CountOf(Path("big")), 1);
  Engine::Destroy(go);
  Step();
  EXPECT_EQ(CountOf(Path("big")), -1);
  EXPECT_TRUE(Cache().mCached.empty());
}

TEST_F(DynamicAssetTest, ADataAssetWithoutAPictureAndNoPathDoNothing) {
  auto* go = Engine::GameObject::Create("pic");
  auto material = AddMesh(go);
  // This path is not empty, but it is an extension with no picture name before it, so nothing is
  // requested.
  DynamicAsset* asset = Show(go, "", Data(".bytes"));
  Step(2);
  EXPECT_TRUE(mLoads.empty());
  EXPECT_FALSE(asset->mainTexture());
  EXPECT_FALSE(material->mainTexture);

  ClearLog();
  // Data() names the asset "data_" plus its path, so with an empty path the log shows just
  // "data_".
  asset->assetData = Data("");
  Step();
  EXPECT_TRUE(LogContains("Missing Path: data_"));
  EXPECT_TRUE(mLoads.empty());
}

TEST_F(DynamicAssetTest, SmallAndMissingPicturesAreAskedForEveryFrame) {
  auto* small = Engine::GameObject::Create("small");
  AddMesh(small);
  Show(small, Path("tiny"));
  auto* missing = Engine::GameObject::Create("missing");
  AddMesh(missing);
  Show(missing, Path("nothing"));
  Step();
  // The count after the first frame is read and not assumed, since the test is about the growth
  // per frame.
  const int count = CountOf(Path("tiny"));
  ClearLog();
  Step(3);
  // tiny is 16 pixels wide, below the 128 at which a shown picture is left alone, so three frames
  // add three requests. The cache answers them from the one file read.
  EXPECT_EQ(CountOf(Path("tiny")), count + 3);
  EXPECT_EQ(mLoads[Path("tiny")], 1);
  // A failed load leaves no entry behind, so each frame tries again and logs again.
  EXPECT_EQ(LogCount("Load Faild:" + Path("nothing")), 3);
}

TEST_F(DynamicAssetTest, SpritesComeFromTheNamedRecordOrTheUnnamedOne) {
  auto* go = Engine::GameObject::Create("pic");
  auto* sprites = go->AddComponent<Engine::SpriteRenderer>();
  auto data = Data(Path("dog"), {{"left", {0, 0, 64, 64}}, {"right", {64, 0, 64, 64}}});
  DynamicAsset* asset = Show(go, "", data);
  asset->SetSpriteName("right");
  Step();
  ASSERT_TRUE(sprites->sprite);
  EXPECT_EQ(sprites->sprite->rect.x, 64);
  EXPECT_EQ(sprites->sprite->GetName(), "right");
  EXPECT_EQ(asset->rect().x, 64);

  ClearLog();
  // The name takes effect without a Step(). With no record of that name and no unnamed one, the
  // old sprite is cleared and not left standing.
  asset->SetSpriteName("nope");
  EXPECT_FALSE(sprites->sprite);
  EXPECT_TRUE(LogContains("ERROR: Not sprite info set for this with name:nope"));

  // An unnamed record stands for every name.
  data->Add("", {8, 8, 16, 16}, "g");
  asset->SetSpriteName("anything");
  ASSERT_TRUE(sprites->sprite);
  EXPECT_EQ(sprites->sprite->rect.width, 16);
  // A sprite from an unnamed record takes the texture's name.
  EXPECT_EQ(sprites->sprite->GetName(), "dog");

  // isForceNoUpdate keeps a sprite already shown.
  auto kept = Engine::Sprite::Create(CachedTexture(Path("dog")), {0, 0, 1, 1});
  sprites->sprite = kept;
  // Without this the next frame would put the record's sprite back over the foreign one.
  asset->isForceNoUpdate = true;
  Step();
  EXPECT_EQ(sprites->sprite, kept);
}

// A steady frame reads only the data, texture and record: each change it must still see.
TEST_F(DynamicAssetTest, ASteadySpriteSeesChangesOfItsDataRecordAndTexture) {
  auto* go = Engine::GameObject::Create("pic");
  auto* sprites = go->AddComponent<Engine::SpriteRenderer>();
  auto data = Data(Path("dog"), {{"left", {0, 0, 64, 64}}});
  DynamicAsset* asset = Show(go, "", data);
  asset->SetSpriteName("left");
  Step(2);
  ASSERT_TRUE(sprites->sprite);
  EXPECT_EQ(sprites->sprite->texture, CachedTexture(Path("dog")));

  // The path changed in place.
  data->path = Path("big");
  // The data asset is still the same object, so comparing its pointer alone would miss this
  // change.
  Step();
  EXPECT_EQ(asset->currentPath(), Path("big"));
  ASSERT_TRUE(sprites->sprite);
  EXPECT_EQ(sprites->sprite->texture, CachedTexture(Path("big")));

  // The record is to be made again.
  auto before = sprites->sprite;
  (*data->FindSpriteInfo("left"))->isDirty = true;
  (*data->FindSpriteInfo("left"))->rect = {0, 0, 32, 32};
  Step();
  ASSERT_TRUE(sprites->sprite);
  EXPECT_NE(sprites->sprite, before);
  EXPECT_EQ(sprites->sprite->rect.width, 32);

  // An unnamed record joined the list: it stands for every name.
  data->Add("", {8, 8, 16, 16}, "g");
  Step();
  ASSERT_TRUE(sprites->sprite);
  // The record "left" is still in the list with a width of 32, so the unnamed record wins even
  // over an exact match.
  EXPECT_EQ(sprites->sprite->rect.width, 16);

  // The texture was destroyed, as the release loop does.
  auto shown = asset->mainTexture();
  // Clearing the token makes the texture count as destroyed although shown still owns it. Holding
  // it also ensures that the replacement has another address.
  shown->Token()->object = nullptr;
  Step();
  ASSERT_TRUE(asset->mainTexture());
  EXPECT_NE(asset->mainTexture(), shown);
  EXPECT_EQ(sprites->sprite->texture, asset->mainTexture());

  // Another writer of the renderer's sprite is undone, as every frame did.
  const Engine::Sprite* record = sprites->sprite.get();  // not a share: the count is what changes
  sprites->sprite = Engine::Sprite::Create(asset->mainTexture(), {0, 0, 1, 1});
  Step();
  // The same pointer shows that the record's kept sprite was put back and no new one was cut.
  EXPECT_EQ(sprites->sprite.get(), record);

  // Another data asset in the field.
  asset->assetData = Data(Path("cat"), {{"", {}}});
  Step();
  EXPECT_EQ(asset->currentPath(), Path("cat"));
  EXPECT_EQ(sprites->sprite->texture, CachedTexture(Path("cat")));
}

TEST_F(DynamicAssetTest, ANewDataAssetClearsTheSpriteNameAndLoadsAtOnce) {
  auto* go = Engine::GameObject::Create("pic");
  go->AddComponent<Engine::SpriteRenderer>();
  DynamicAsset* asset = Show(go, "", Data(Path("dog"), {{"a", {}}}));
  asset->SetSpriteName("a");
  Step();
  // No Step() follows: the one call loads cat, gives back the count on dog and drops the name,
  // which belonged to the old records.
  asset->SetDynamicAssetData(Data(Path("cat"), {{"b", {}}}));
  EXPECT_EQ(asset->spriteName(), "");
  EXPECT_EQ(asset->currentPath(), Path("cat"));
  EXPECT_EQ(CountOf(Path("cat")), 1);
  EXPECT_EQ(CountOf(Path("dog")), -1);
  EXPECT_EQ(asset->offset(), Engine::Vector2(0, 0));
  EXPECT_EQ(asset->pivot(), Engine::Vector2(0.5f, 0.5f));
  EXPECT_FALSE(asset->IsSpine());
  EXPECT_FALSE(asset->IsSpineUI());
}

TEST_F(DynamicAssetTest, MeshTargetsSetTheChosenSharedMaterialSlot) {
  auto* go = Engine::GameObject::Create("pic");
  auto material = AddMesh(go);
  DynamicAsset* asset = Show(go, Path("cat"));
  asset->materialIndex = 3;  // outside the list: skipped
  asset->nameId = "_Detail";
  asset->LoadTexture(true);
  EXPECT_FALSE(material->GetTexture("_Detail"));
  // The list has one material, so index 0 is the slot that exists. The picture goes to the
  // property in nameId and not to the main texture.
  asset->materialIndex = 0;
  asset->LoadTexture(false);
  EXPECT_EQ(material->GetTexture("_Detail"), asset->mainTexture());
}

TEST_F(DynamicAssetTest, ShowingAndReleasingAThousandPicturesLeavesNoLiveTexture) {
  constexpr int kPictures = 1000;
  for (int i = 0; i < kPictures; ++i) WritePicture("p" + Engine::Format::Int(i), 40, 40);
  const int before = Engine::Texture2D::LiveCount();
  std::vector<Engine::GameObject*> objects;
  for (int i = 0; i < kPictures; ++i) {
    auto* go = Engine::GameObject::Create("p");
    const std::string path = Path("p" + Engine::Format::Int(i));
    // Half of the pictures go by path to a mesh and half by data asset to a sprite renderer, so
    // both ways of holding a texture are released below.
    if (i % 2 == 0) {
      AddMesh(go);
      Show(go, path);
    } else {
      go->AddComponent<Engine::SpriteRenderer>();
      Show(go, "", Data(path, {{"", {}}}));
    }
    objects.push_back(go);
  }
  Step(2);
  // At 40 pixels wide these pictures are requested again each frame, yet each path still has a
  // single live texture.
  EXPECT_EQ(Engine::Texture2D::LiveCount(), before + kPictures);
  EXPECT_EQ(Cache().mCached.size(), static_cast<size_t>(kPictures));
  for (auto* go : objects) Engine::Destroy(go);
  Step();
  mRuntime->StepSeconds(2.5f);
  // The release loop leaves entries in place, so an empty cache shows that the destroyed
  // components removed theirs, however many requests each had made.
  EXPECT_TRUE(Cache().mCached.empty());
  EXPECT_EQ(Engine::Texture2D::LiveCount(), before);
}

}  // namespace
