// Sprite records and trim records of a run-time picture's data asset.
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Resources.h"
#include "framework/dynamic/DynamicAssetData.h"
#include "framework/dynamic/SpriteInfo.h"
#include "framework/dynamic/TrimInfo.h"
#include "tests/framework/DynamicAssetFixture.h"

namespace {

using ArboTest::DynamicAssetFixture;
using DynamicAssetDataTest = DynamicAssetFixture;

// Checks how a data asset finds, adds and removes its sprite records, how a record turns its
// rectangle into a sprite that it keeps, and how the trim record gives an offset. Data() builds
// the assets in memory, and the textures come from the cache over the fixture's pictures. Names()
// reduces a record list to its names in list order, so the comparisons check order as well as
// content. The last test loads an asset from a file instead.
std::vector<std::string> Names(const DynamicAssetData::SpriteList& list) {
  std::vector<std::string> out;
  for (const auto& s : list) out.push_back(s->name);
  return out;
}

struct MatchCase {
  const char* match;
  std::vector<std::string> expected;
};

// Each word of the query must occur somewhere in the name: "hat    red" splits into hat and red,
// which takes "red hat" as well as "Hat_Red" but not "hat_blue". Extra spaces make no words, and a
// query without words matches every record, even the unnamed one.
TEST_F(DynamicAssetDataTest, ListsOfSpritesHoldEveryWordIgnoringCase) {
  auto data = Data("p", {{"Hat_Red", {}}, {"hat_blue", {}}, {"Shoe_RED", {}}, {"", {}}, {"red hat", {}}});
  const MatchCase cases[] = {
      {"hat    red", {"Hat_Red", "red hat"}},
      {"RED", {"Hat_Red", "Shoe_RED", "red hat"}},
      {"  hat ", {"Hat_Red", "hat_blue", "red hat"}},
      {"green", {}},
      {"", {"Hat_Red", "hat_blue", "Shoe_RED", "", "red hat"}},
  };
  for (const MatchCase& c : cases) EXPECT_EQ(Names(data->GetListOfSprites(c.match)), c.expected) << c.match;
}

struct CutCase {
  const char* label;
  Engine::Rect rect;
  Engine::Rect expected;  // in the 64 x 48 picture
};

// y grows upwards and the rectangle is cut at the texture's edges: {50, 40, 30, 30} reaches to 80
// x 70, so 64 - 50 = 14 and 48 - 40 = 8 remain. A zero width or height discards the position too.
TEST_F(DynamicAssetDataTest, SpritesCoverTheirRectangleClampedIntoTheTexture) {
  auto texture = Cache().GetTexture(Path("cat"), false, "");
  ASSERT_TRUE(texture);
  const CutCase cases[] = {
      {"a rectangle inside", {4, 8, 16, 20}, {4, 8, 16, 20}},
      {"no width: the whole picture", {5, 5, 0, 10}, {0, 0, 64, 48}},
      {"no height: the whole picture", {5, 5, 10, 0}, {0, 0, 64, 48}},
      {"past the right and top", {50, 40, 30, 30}, {50, 40, 14, 8}},
      {"below the left and bottom", {-10, -5, 20, 20}, {0, 0, 10, 15}},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case needs a new record, because a record hands back the sprite it already made for the
    // same texture.
    SpriteInfo info;
    info.rect = c.rect;
    info.pivot = {0.25f, 0.75f};
    auto sprite = info.CreateSprite(texture, false);
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->rect.x, c.expected.x);
    EXPECT_EQ(sprite->rect.y, c.expected.y);
    EXPECT_EQ(sprite->rect.width, c.expected.width);
    EXPECT_EQ(sprite->rect.height, c.expected.height);
    EXPECT_EQ(sprite->pivot, Engine::Vector2(0.25f, 0.75f));
    EXPECT_EQ(sprite->pixelsPerUnit, 100);
  }
  SpriteInfo none;
  EXPECT_FALSE(none.CreateSprite(nullptr, false));
}

TEST_F(DynamicAssetDataTest, ACachedSpriteIsReusedOnlyForTheTextureItWasMadeFrom) {
  auto cat = Cache().GetTexture(Path("cat"), false, "");
  auto dog = Cache().GetTexture(Path("dog"), false, "");
  SpriteInfo info;
  info.name = "s";
  auto first = info.CreateSprite(cat, false);
  EXPECT_EQ(info.CreateSprite(cat, false), first);
  auto other = info.CreateSprite(dog, false);
  EXPECT_NE(other, first);
  EXPECT_EQ(other->texture, dog);
  // The flag forces a new sprite. The old one is still held by other, so the two cannot share an
  // address by chance.
  EXPECT_NE(info.CreateSprite(dog, true), other);
  info.isDirty = true;
  auto remade = info.CreateSprite(dog, false);
  EXPECT_FALSE(info.isDirty);

  auto data = Data("p", {{"s", {0, 0, 8, 8}}});
  auto fromCat = data->GetSprite("s", cat);
  ASSERT_TRUE(fromCat);
  EXPECT_EQ(data->GetSprite("s", cat), fromCat);
  // The dictionary keeps one sprite per name, so the one cut from dog takes the place of the one
  // from cat.
  auto fromDog = data->GetSprite("s", dog);
  EXPECT_EQ(fromDog->texture, dog);
  EXPECT_EQ(data->mSpriteDict.at("s"), fromDog);
  EXPECT_FALSE(data->GetSprite("none", cat));
}

struct TrimCase {
  const char* label;
  int width, height;
  Engine::Rect kept;
  Engine::Vector2 offset;
  bool valid;
};

// The offset is the kept part's centre minus the full picture's: trimmed on the left, 20 + 80 / 2
// = 60 against 100 / 2 = 50 gives 10. Without a full width it is still computed, as 5 - 0, and
// IsTrimValid() is what turns false.
TEST_F(DynamicAssetDataTest, TrimRecordsGiveTheKeptPartsOffset) {
  const TrimCase cases[] = {
      {"trimmed evenly", 100, 80, {10, 10, 80, 60}, {0, 0}, true},
      {"trimmed on the left", 100, 80, {20, 0, 80, 80}, {10, 0}, true},
      {"trimmed at the top", 100, 80, {0, 0, 100, 60}, {0, -10}, true},
      {"no full size", 0, 80, {0, 0, 10, 10}, {5, -35}, false},
  };
  for (const TrimCase& c : cases) {
    SCOPED_TRACE(c.label);
    auto data = Data("p");
    data->trimInfo = std::make_shared<TrimInfo>();
    data->trimInfo->originWidth = c.width;
    data->trimInfo->originHeight = c.height;
    data->trimInfo->trimRect = c.kept;
    EXPECT_EQ(data->trimInfo->GetCenterOffset(), c.offset);
    EXPECT_EQ(data->IsTrimValid(), c.valid);
  }
  EXPECT_FALSE(Data("p")->IsTrimValid());
}

TEST_F(DynamicAssetDataTest, RecordsAreLookedUpAddedAndRemoved) {
  auto data = Data("p", {{"a", {1, 1, 1, 1}}, {"b", {2, 2, 2, 2}}});
  EXPECT_EQ(data->Count(), 2);
  EXPECT_TRUE(data->Contains("b"));
  EXPECT_FALSE(data->Contains("c"));
  EXPECT_EQ(data->RectAt(1)->name, "b");
  EXPECT_FALSE(data->RectAt(2));
  EXPECT_FALSE(data->RectAt(-1));
  // Adding a name already present overwrites that record in its place: the count stays 2 and "a"
  // is still at index 0, which the removal below relies on.
  data->Add("a", {9, 9, 9, 9}, "new");
  EXPECT_EQ(data->Count(), 2);
  EXPECT_EQ(data->GetSpriteInfo("a")->rect.x, 9);
  EXPECT_EQ(data->GetSpriteInfo("a")->textureGUID, "new");
  EXPECT_EQ(data->GetSpriteInfo("a")->pivot, Engine::Vector2(0.5f, 0.5f));
  data->Remove(data->RectAt(0));
  EXPECT_EQ(Names(data->sprites), std::vector<std::string>{"b"});
  data->Remove(data->GetListOfSprites(""));
  EXPECT_EQ(data->Count(), 0);
  EXPECT_FALSE(data->GetSpriteInfo("b"));
}

TEST_F(DynamicAssetDataTest, ADataAssetFileHoldsItsPathTrimAndSprites) {
  WriteAppFile("Resources/Data/cat.asset", R"({"type": "DynamicAssetData", "fields": {
    "path": "Pictures/cat",
    "trimInfo": {"originWidth": 80, "originHeight": 60, "trimRect": {"x": 8, "y": 6, "width": 64, "height": 48}},
    "sprites": [{"name": "head", "rect": [0, 24, 32, 24], "pivot": [0, 1], "border": [1, 2, 3, 4]},
                {"name": "tail", "textureGUID": "abc", "alignment": 9}]}})");
  auto data = Engine::Resources::Load<DynamicAssetData>("Data/cat");
  ASSERT_TRUE(data);
  EXPECT_EQ(data->path, "Pictures/cat");
  EXPECT_TRUE(data->IsTrimValid());
  EXPECT_EQ(data->trimInfo->GetCenterOffset(), Engine::Vector2(0, 0));
  ASSERT_EQ(data->Count(), 2);
  EXPECT_EQ(data->sprites[0]->rect.y, 24);
  EXPECT_EQ(data->sprites[0]->pivot, Engine::Vector2(0, 1));
  EXPECT_EQ(data->sprites[0]->border, Engine::Vector4(1, 2, 3, 4));
  EXPECT_EQ(data->sprites[1]->textureGUID, "abc");
  EXPECT_EQ(data->sprites[1]->alignment, 9);
  // A key the file leaves out keeps the record's default, here the centred pivot.
  EXPECT_EQ(data->sprites[1]->pivot, Engine::Vector2(0.5f, 0.5f));
}

}  // namespace
