// The run-time texture cache: one decode per path and readability, counts per
// request, removal, the release loop on the virtual clock, the status text.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Limits.h"
#include "engine/core/Time.h"
#include "framework/helpers/Extensions.h"
#include "tests/framework/DynamicAssetFixture.h"

namespace {

using ArboTest::DynamicAssetFixture;

class DynamicAssetManagerTest : public DynamicAssetFixture {
 protected:
  // Steps frames until the entry's texture is released; the time it took, or -1.
  float SecondsUntilReleased(const std::string& path, float within) {
    const float start = Engine::Time::time();
    while (Engine::Time::time() - start < within) {
      if (!CachedTexture(path)) return Engine::Time::time() - start;
      Step();
    }
    return -1;
  }
};

int gUnloads = 0;
void CountUnload() { ++gUnloads; }

struct RequestCase {
  const char* label;
  const char* picture;
  int imageSide;      // the size bound for the case
  bool answers;       // a texture comes back
  int countAfterTwo;  // the entry's count after two requests (-1: no entry)
  int loads;          // file reads for the two requests
};

const RequestCase kRequests[] = {
    {"a picture", "cat", Engine::Limits::kImageSide, true, 2, 1},
    {"a small picture", "tiny", Engine::Limits::kImageSide, true, 2, 1},
    {"a picture of 2 pixels, looked at again", "two", Engine::Limits::kImageSide, true, 2, 2},
    {"bytes that are no picture", "broken", Engine::Limits::kImageSide, false, -1, 2},
    {"a path no source has", "missing", Engine::Limits::kImageSide, false, -1, 2},
    {"a picture over the size bound", "big", 200, false, -1, 2},
};

TEST_F(DynamicAssetManagerTest, EachRequestThatAnswersATextureCountsOnce) {
  WritePicture("two", 2, 2);
  for (const RequestCase& c : kRequests) {
    SCOPED_TRACE(c.label);
    ClearLog();
    mLoads.clear();
    Engine::Limits::imageSide = c.imageSide;
    const std::string path = Path(c.picture);
    auto first = Cache().GetTexture(path, false, "Root/Pic");
    auto second = Cache().GetTexture(path, false, "Root/Pic");
    EXPECT_EQ(first != nullptr, c.answers);
    EXPECT_EQ(second, first);
    EXPECT_EQ(CountOf(path), c.countAfterTwo);
    EXPECT_EQ(mLoads[path], c.loads);
    EXPECT_EQ(LogCount("Load Faild:" + path + "\n"), c.answers ? 0 : 2);
    if (first) {
      EXPECT_EQ(first->GetName(), c.picture);
      EXPECT_EQ(first->wrapMode, Engine::TextureWrapMode::Clamp);
      EXPECT_EQ(Cache().mCached.at(path + "_False")->gameObjectName, "Root/Pic");
    }
  }
  Engine::Limits::imageSide = Engine::Limits::kImageSide;
  // The bound is the engine's: its own line says which.
  EXPECT_TRUE(LogContains("the bound (limits.imageSide) is 200 a side"));
}

TEST_F(DynamicAssetManagerTest, EachReadabilityHasItsOwnEntryAndOnlyTheReadableKeepsItsPixels) {
  auto plain = Cache().GetTexture(Path("cat"), false, "");
  auto readable = Cache().GetTexture(Path("cat"), true, "");
  ASSERT_TRUE(plain && readable);
  EXPECT_NE(plain, readable);
  EXPECT_EQ(CountOf(Path("cat"), false), 1);
  EXPECT_EQ(CountOf(Path("cat"), true), 1);
  EXPECT_EQ(mLoads[Path("cat")], 2);
  EXPECT_TRUE(readable->isReadable());
  EXPECT_FALSE(plain->isReadable());
  // The device's upload lets the pixels of the non-readable one go.
  plain->DeviceTookPixels();
  readable->DeviceTookPixels();
  EXPECT_FALSE(plain->HasPixels());
  EXPECT_TRUE(readable->HasPixels());
  EXPECT_EQ(plain->width(), 64);
  EXPECT_EQ(readable->GetPixel(0, 0).a, 1.0f);
  ClearLog();
  EXPECT_EQ(plain->GetPixel(0, 0).a, 0.0f);
  EXPECT_TRUE(LogContains("is not readable"));
  // What needs the pixels refuses, rather than read or write past them.
  EXPECT_FALSE(plain->ReadPixels({0, 0, 4, 4}, 0, 0));
  EXPECT_TRUE(LogContains("Texture2D.ReadPixels: \"cat\" is not readable"));
  EXPECT_FALSE(HollinMain::Extensions::CreateTextureFromAtlas(plain.get(), {0, 0, 8, 8}, 64, 48));
  EXPECT_TRUE(LogContains("CreateTextureFromAtlas: the atlas is not readable"));
  EXPECT_TRUE(HollinMain::Extensions::CreateTextureFromAtlas(readable.get(), {0, 0, 8, 8}, 64, 48));
}

TEST_F(DynamicAssetManagerTest, RemovingDropsTheSharedEntryWhateverItsCount) {
  auto a = Cache().GetTexture(Path("cat"), false, "");
  auto b = Cache().GetTexture(Path("cat"), false, "");
  EXPECT_EQ(CountOf(Path("cat")), 2);
  Cache().RemoveTexture(Path("cat"), false);
  EXPECT_EQ(CountOf(Path("cat")), -1);
  // A third request decodes afresh; the first two keep theirs.
  auto c = Cache().GetTexture(Path("cat"), false, "");
  EXPECT_NE(c, a);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->width(), 64);
  EXPECT_EQ(mLoads[Path("cat")], 2);
  EXPECT_EQ(CountOf(Path("cat")), 1);

  ClearLog();
  Cache().RemoveTexture(Path("cat"), true);
  EXPECT_TRUE(LogContains("not find: Pictures/cat_True"));
  ClearLog();
  Cache().RemoveTexture("", false);
  EXPECT_TRUE(mLog.empty());
  EXPECT_EQ(CountOf(Path("cat")), 1);

  Cache().RemoveAll();
  EXPECT_TRUE(Cache().mCached.empty());
  EXPECT_NE(Cache().GetTexture(Path("cat"), false, ""), c);
  EXPECT_EQ(mLoads[Path("cat")], 3);
}

TEST_F(DynamicAssetManagerTest, TheReleaseLoopFreesUncountedTexturesAfterASecondAndUnloadsEveryCycle) {
  Engine::Resources::AddCollector(&CountUnload);
  gUnloads = 0;
  Cache();  // the loop starts with the manager
  auto held = Cache().GetTexture(Path("dog"), false, "");
  auto texture = Cache().GetTexture(Path("cat"), false, "");
  Cache().mCached.at(Path("cat") + "_False")->setCount(0);
  std::weak_ptr<Engine::Texture2D> weak = texture;
  Engine::Ref<Engine::Texture2D> handle(texture.get());
  texture.reset();
  // One second, then one frame per entry in the order they joined: cat is the second.
  const float released = SecondsUntilReleased(Path("cat"), 3);
  EXPECT_GE(released, 1.0f);
  EXPECT_LE(released, 1.0f + 4.0f / 60.0f);
  EXPECT_TRUE(weak.expired());
  EXPECT_FALSE(handle);
  // The entry stays; the next request decodes a new texture.
  EXPECT_EQ(CountOf(Path("cat")), 0);
  EXPECT_EQ(CachedTexture(Path("dog")), held);
  EXPECT_EQ(gUnloads, 0);
  mRuntime->StepSeconds(1.1f);
  EXPECT_EQ(gUnloads, 1);
  mRuntime->StepSeconds(2.1f);
  EXPECT_EQ(gUnloads, 2);

  Cache().isAutoCallArboReleaseEnabled = false;
  mRuntime->StepSeconds(4.5f);
  EXPECT_EQ(gUnloads, 2);
  EXPECT_NE(Cache().GetTexture(Path("cat"), false, ""), nullptr);
  EXPECT_EQ(mLoads[Path("cat")], 2);
}

TEST_F(DynamicAssetManagerTest, DisablingTheManagerEndsTheLoopForGood) {
  Cache().GetTexture(Path("cat"), false, "");
  // The loop looks at the switch when a cycle begins (about every 2 s): off then, it ends.
  mRuntime->StepSeconds(1.5f);
  Cache().SetEnabled(false);
  mRuntime->StepSeconds(1);
  Cache().SetEnabled(true);
  Cache().mCached.at(Path("cat") + "_False")->setCount(0);
  mRuntime->StepSeconds(5);
  EXPECT_NE(CachedTexture(Path("cat")), nullptr);
}

TEST_F(DynamicAssetManagerTest, TheCountNeverGoesBelowZero) {
  DynamicAssetManager::TextureInfo info;
  info.setCount(-3);
  EXPECT_EQ(info.count(), 0);
  info.setCount(2);
  EXPECT_EQ(info.count(), 2);
}

TEST_F(DynamicAssetManagerTest, TheStatusTextListsTheLiveTextures) {
  WriteAppFile("Resources/Pictures/a b.bytes", ArboTest::Png(1024, 512));
  Cache().GetTexture("Pictures/a b", true, "Root\\Child");
  Cache().GetTexture(Path("broken"), false, "x");
  const std::string text = Cache().LogStatusInfo();
  EXPECT_EQ(text.rfind("Total Textures: 1  <color=red>Memories: 4.0MB/", 0), 0u) << text;
  const std::string line = "References: 1 <-- <color=green>4.0MB " + std::string("Pictures/a b") + std::string(48, ' ') +
                           "</color> writable: True      " + "   GO: <color=green>Root/Child</color>\n";
  EXPECT_NE(text.find(line), std::string::npos) << text;
  Cache().logDetails = true;
  ClearLog();
  mRuntime->StepSeconds(2.5f);
  EXPECT_TRUE(LogContains("Total Textures: 1"));
}

TEST_F(DynamicAssetManagerTest, TheTransparentSpriteIsMadeOnceAndShared) {
  auto sprite = DynamicAssetManager::transparentSprite();
  ASSERT_TRUE(sprite && sprite->texture);
  EXPECT_EQ(DynamicAssetManager::transparentSprite(), sprite);
  EXPECT_EQ(sprite->GetName(), "transparentSprite");
  EXPECT_EQ(sprite->texture->width(), 2);
  EXPECT_EQ(sprite->pivot, Engine::Vector2(0, 0));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      const Engine::Color c = sprite->texture->GetPixel(x, y);
      EXPECT_EQ(c.r, 1.0f);
      EXPECT_EQ(c.a, 0.0f);
    }
}

}  // namespace
