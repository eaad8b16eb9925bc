/*
 * Checks, through the shared base type, which enum value each load pattern gives for assets and
 * which for scenes, then fixes the integers behind those values. Only the streaming pattern
 * answers differently for the two.
 */
#include <gtest/gtest.h>

#include <memory>

#include "content/packages/ILoadPattern.h"

TEST(LoadPatternTest, EachPatternGivesItsAssetAndScenePatterns) {
  struct Case {
    std::shared_ptr<ILoadPattern> pattern;
    LoadPatternEnum resources;
    LoadPatternEnum scenes;
  };
  const Case cases[] = {
      {std::make_shared<AssetBundleLoadPattern>(), LoadPatternEnum::AssetBundle, LoadPatternEnum::AssetBundle},
      {std::make_shared<DefaultLoadPattern>(), LoadPatternEnum::All, LoadPatternEnum::All},
      {std::make_shared<OriginalResourcesLoadPattern>(), LoadPatternEnum::Original, LoadPatternEnum::Original},
      {std::make_shared<StreamingResourcesLoadPattern>(), LoadPatternEnum::StreamingAssets, LoadPatternEnum::All},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.pattern->ResourcesLoadPatternEnum(), c.resources);
    EXPECT_EQ(c.pattern->SceneLoadPatternEnum(), c.scenes);
  }
  // These integers are pinned because inserting or reordering enumerators would shift them without
  // breaking the comparisons by name above.
  EXPECT_EQ(static_cast<int>(LoadPatternEnum::AssetBundle), 0);
  EXPECT_EQ(static_cast<int>(LoadPatternEnum::Original), 1);
  EXPECT_EQ(static_cast<int>(LoadPatternEnum::StreamingAssets), 2);
  EXPECT_EQ(static_cast<int>(LoadPatternEnum::All), 3);
}
