// The static path class of content packages by package and app name.
#include "content/packages/GameResourceManager.h"

#include <filesystem>
#include <string>
#include <vector>

#include "content/paths/Common.h"
#include "tests/content/ContentFixture.h"

namespace {

using ContentTest::ContentFixture;
using TAVRO::GameResourceManager;
namespace fs = std::filesystem;

class GameResourceManagerTest : public ContentFixture {};

TEST_F(GameResourceManagerTest, PathsLieInTheContentFolderByAppThenPackage) {
  EXPECT_EQ(GameResourceManager::RES_ROOT(), Common::PATH() + "/");
  EXPECT_EQ(GameResourceManager::GetAssetBundlePath("a", "b"), Common::PATH() + "/b/a");
  // Without an app name the path holds "//", as the system wrote it.
  EXPECT_EQ(GameResourceManager::GetAssetBundlePath("a", ""), Common::PATH() + "//a");
  // Names that would lead elsewhere give no path.
  for (const auto& [bundle, app] : std::vector<std::pair<std::string, std::string>>{
           {"../a", "b"}, {"a", ".."}, {"a", "/etc"}, {"", "b"}, {"a", "b\\c"}}) {
    EXPECT_EQ(GameResourceManager::GetAssetBundlePath(bundle, app), "") << bundle << " " << app;
    EXPECT_TRUE(HasError("ContentPath.Join: refused name"));
  }
}

TEST_F(GameResourceManagerTest, APackageIsReadyWhenItsFileExists) {
  EXPECT_FALSE(GameResourceManager::CheckAssetBundleIsReady("pack"));
  WriteFile(fs::path(Common::PATH()) / "pack", "bytes");
  EXPECT_TRUE(GameResourceManager::CheckAssetBundleIsReady("pack"));
  fs::create_directories(fs::path(Common::PATH()) / "folder");
  EXPECT_FALSE(GameResourceManager::CheckAssetBundleIsReady("folder"));
  EXPECT_FALSE(GameResourceManager::CheckAssetBundleIsReady("../data"));
  // Scenes are not tracked here.
  EXPECT_FALSE(GameResourceManager::LoadScene("Main"));
  EXPECT_FALSE(GameResourceManager::CheckIsSceneReady("Main"));
  EXPECT_FALSE(GameResourceManager::GetSceneAssetBundles("Main").has_value());
}

}  // namespace
