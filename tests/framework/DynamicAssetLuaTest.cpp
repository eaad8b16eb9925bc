// Scripts drive the run-time textures: the cache, the component's path, data asset
// and sprite name, the records; and the unload's full collection frees what only
// scripts held.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/lua/LuaExports.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "framework/FrameworkLua.h"
#include "tests/framework/DynamicAssetFixture.h"
#include "tests/support/LuaScratch.h"

namespace {

// Drives the exported classes from Lua snippets and checks the outcome from C++ or by reading it
// back through Lua. The base SetUp() registers the engine and framework types before the Lua
// exports are added and the state is opened, and TearDown() closes the state while the engine is
// still up. Globals that a snippet sets, such as asset, held and info, last for later Run() calls
// of the same test, while its locals end with the snippet.
class DynamicAssetLuaTest : public ArboTest::DynamicAssetFixture {
 protected:
  void SetUp() override {
    DynamicAssetFixture::SetUp();
    RegisterFrameworkLua();
    mLua.Open("test");
  }
  void TearDown() override {
    mLua.Close();
    DynamicAssetFixture::TearDown();
  }
  ArboTest::LuaScratch mLua;
};

TEST_F(DynamicAssetLuaTest, ScriptsChangeThePathAndTheCountFollows) {
  auto* go = Engine::GameObject::Create("Pic");
  auto* mesh = go->AddComponent<Engine::MeshRenderer>();
  // The mesh needs a material in slot 0, because the picture is shown through the shared material
  // and not on the renderer itself.
  mesh->sharedMaterials = {std::make_shared<Engine::Material>()};
  mLua.Run(R"(
    local go = CS.Engine.GameObject.Find("Pic")
    asset = go:AddComponent(typeof(CS.DynamicAsset))
    asset.materialIndex = 0
    asset.targetPath = "Pictures/dog"
  )");
  Step();
  EXPECT_EQ(CountOf(Path("dog")), 1);
  EXPECT_EQ(mLua.Run("return asset.currentPath").AsString(), "Pictures/dog");
  EXPECT_EQ(mLua.Run("return asset.mainTexture.width").AsInt(), 128);
  EXPECT_TRUE(mLua.Run("return asset.target == asset.gameObject:GetComponent('MeshRenderer')").AsBool());
  mLua.Run(R"(asset.targetPath = "Pictures/big")");
  EXPECT_EQ(CountOf(Path("dog")), 1);  // the next frame gives it back
  Step();
  // -1 means that the entry has left the cache, not merely that its count is 0.
  EXPECT_EQ(CountOf(Path("dog")), -1);
  EXPECT_EQ(CountOf(Path("big")), 1);
  EXPECT_EQ(mesh->sharedMaterials[0]->mainTexture, CachedTexture(Path("big")));
  // A forced load asks the cache again for the path already shown, and an answered request adds to
  // the count.
  mLua.Run("asset:LoadTexture(true)");
  EXPECT_EQ(CountOf(Path("big")), 2);
}

TEST_F(DynamicAssetLuaTest, ScriptsSetTheDataAssetAndSpriteName) {
  auto* go = Engine::GameObject::Create("Pic");
  auto* sprites = go->AddComponent<Engine::SpriteRenderer>();
  // The data asset goes in before the name, because setting a data asset clears the sprite name.
  // The sprite is there at once, with no Step() before the checks.
  mLua.Run(R"(
    local data = CS.DynamicAssetData()
    data.path = "Pictures/dog"
    data:Add("left", {x = 0, y = 0, width = 64, height = 64}, "g1")
    data:Add("right", {x = 64, y = 0, width = 64, height = 64}, "g2")
    asset = CS.Engine.GameObject.Find("Pic"):AddComponent(typeof(CS.DynamicAsset))
    asset.dynamicAssetData = data
    asset.spriteName = "right"
  )");
  ASSERT_TRUE(sprites->sprite);
  EXPECT_EQ(sprites->sprite->rect.x, 64);
  EXPECT_EQ(mLua.Run("return asset.spriteName").AsString(), "right");
  EXPECT_EQ(mLua.Run("return asset.rect.x").AsInt(), 64);
  EXPECT_EQ(mLua.Run("return asset.dynamicAssetData.Count").AsInt(), 2);
  EXPECT_TRUE(mLua.Run("return asset.dynamicAssetData:Contains('left')").AsBool());
  EXPECT_EQ(mLua.Run("return #asset.dynamicAssetData:GetListOfSprites('RIGHT')").AsInt(), 1);
  EXPECT_EQ(mLua.Run("return asset.dynamicAssetData:GetSprite('left', asset.mainTexture).name").AsString(), "left");
  EXPECT_FALSE(mLua.Run("return asset.IsSpine").AsBool());
  EXPECT_EQ(mLua.Run("return asset.offset.x").AsInt(), 0);
  mLua.Run(R"(
    local trim = CS.TrimInfo()
    trim.originWidth = 100
    trim.originHeight = 100
    trim.trimRect = {x = 20, y = 0, width = 80, height = 100}
    asset.dynamicAssetData.trimInfo = trim
  )");
  // The kept part's centre is 20 + 80 / 2 = 60 and the full width's is 50, so x is 10. The new
  // trim record counts at once, without a reload.
  EXPECT_EQ(mLua.Run("return asset.offset.x").AsInt(), 10);
  EXPECT_TRUE(mLua.Run("return asset.dynamicAssetData.IsTrimValid").AsBool());
  // No record here is unnamed, so the empty name finds none and the renderer's sprite is cleared.
  mLua.Run("asset.spriteName = ''");
  EXPECT_FALSE(sprites->sprite);
}

TEST_F(DynamicAssetLuaTest, ScriptsUseTheCacheAndItsUnloadCollectsWhatTheyDropped) {
  const int before = Engine::Texture2D::LiveCount();
  // With the entry removed, the script's global is what keeps the texture alive, as the live count
  // of before + 1 shows.
  mLua.Run(R"(
    local cache = CS.DynamicAssetManager.Instance
    held = cache:GetTexture("Pictures/cat", true, "lua")
    cache:RemoveTexture("Pictures/cat", true)
  )");
  EXPECT_EQ(Engine::Texture2D::LiveCount(), before + 1);
  EXPECT_EQ(mLua.Run("return CS.DynamicAssetManager.Instance.Count").AsInt(), 0);
  EXPECT_EQ(mLua.Run("return held.width").AsInt(), 64);
  // Dropped by the script, freed by the unload's collection.
  mLua.Run("held = nil");
  mLua.Run("CS.DynamicAssetManager.Instance:DisposeDynamicAsset()");
  EXPECT_EQ(Engine::Texture2D::LiveCount(), before);

  // The key is the path followed by _True or _False for the readability. Looking an entry up is
  // not a request, so its count stays 1.
  mLua.Run(R"(
    local cache = CS.DynamicAssetManager.Instance
    cache:GetTexture("Pictures/cat", false, "lua")
    info = cache:GetTextureInfo("Pictures/cat_False")
    cache.logDetails = true
    cache.isAutoCallArboReleaseEnabled = false
  )");
  EXPECT_EQ(mLua.Run("return info.count").AsInt(), 1);
  EXPECT_EQ(mLua.Run("return info.path").AsString(), "Pictures/cat");
  EXPECT_FALSE(mLua.Run("return info.writeable").AsBool());
  EXPECT_FALSE(Cache().isAutoCallArboReleaseEnabled);
  EXPECT_NE(mLua.Run("return CS.DynamicAssetManager.Instance:LogStatusInfo()").AsString().find("Total Textures: 1"),
            std::string::npos);
  EXPECT_EQ(mLua.Run("return CS.DynamicAssetManager.transparentSprite.name").AsString(), "transparentSprite");
  mLua.Run("CS.DynamicAssetManager.Instance:RemoveAll()");
  EXPECT_TRUE(Cache().mCached.empty());
}

}  // namespace
