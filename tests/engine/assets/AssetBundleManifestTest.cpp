/*
 * Checks how a package manifest is read from JSON and how the hashes in it are parsed. The
 * manifest tests write a real package to disk, load it as an AssetBundle and ask for the manifest
 * as an ordinary asset, so the package reader and the asset decoding are exercised too. The hash
 * test needs no engine and works on text alone.
 */
#include "engine/assets/AssetBundleManifest.h"

#include "engine/assets/AssetBundle.h"
#include "engine/assets/Hash128.h"
#include "tests/engine/assets/AssetTestTypes.h"
#include "tests/support/ZipFixture.h"

namespace AssetTest {
namespace {

using Engine::AssetBundle;
using Engine::AssetBundleManifest;
using Engine::Hash128;
using Strings = std::vector<std::string>;

class AssetBundleManifestTest : public AssetFixture {
 protected:
  // The game folder's "AssetBundle" file holding a manifest of these packages.
  std::shared_ptr<AssetBundle> ManifestPackage(const std::string& json) {
    // Each call overwrites the same file under the same package name, so an earlier package must
    // be unloaded before the next call.
    auto file = mRoot / "content" / "AssetBundle";
    ArboTest::WritePackage(file, "AssetBundle", {{"AssetBundleManifest", json}});
    return AssetBundle::LoadFromFile(file.string());
  }
};

TEST_F(AssetBundleManifestTest, TheManifestPackageGivesHashesAndDependenciesInFileOrder) {
  auto bundle = ManifestPackage(R"({"packages": {
    "mainapp_ui": {"hash": "00112233445566778899aabbccddeeff", "dependencies": ["mainapp_fonts"],
                   "allDependencies": ["mainapp_fonts", "mainapp_atlas"]},
    "mainapp_fonts": {"hash": "ffeeddccbbaa99887766554433221100", "dependencies": ["mainapp_atlas"],
                      "allDependencies": ["mainapp_atlas"]},
    "mainapp_atlas": {"hash": "0123456789abcdef0123456789abcdef"}
  }})");
  ASSERT_TRUE(bundle);
  auto manifest = bundle->LoadAsset<AssetBundleManifest>("AssetBundleManifest");
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->GetName(), "AssetBundleManifest");
  EXPECT_EQ(manifest->GetAllAssetBundles(), (Strings{"mainapp_ui", "mainapp_fonts", "mainapp_atlas"}));
  EXPECT_EQ(manifest->GetDirectDependencies("mainapp_ui"), (Strings{"mainapp_fonts"}));
  EXPECT_EQ(manifest->GetAllDependencies("mainapp_ui"), (Strings{"mainapp_fonts", "mainapp_atlas"}));
  // mainapp_atlas has no dependency keys at all: they are optional, and leaving them out reads as
  // an empty list, the same answer an unknown package gets.
  EXPECT_TRUE(manifest->GetAllDependencies("mainapp_atlas").empty());
  EXPECT_TRUE(manifest->GetAllDependencies("unknown").empty());
  EXPECT_EQ(manifest->GetAssetBundleHash("mainapp_fonts").ToString(), "ffeeddccbbaa99887766554433221100");
  // An unknown name gives an invalid hash rather than an error, so callers have to test isValid().
  EXPECT_FALSE(manifest->GetAssetBundleHash("unknown").isValid());

  // Kept loaded objects outlive the package, as the manifest loader relies on.
  bundle->Unload(false);
  EXPECT_EQ(manifest->GetAllAssetBundles().size(), 3u);
}

TEST_F(AssetBundleManifestTest, AMalformedManifestLoadsAsNoneWithALog) {
  // Each pair is a manifest text and a part of the message it must log. The first is not JSON, the
  // second lacks "packages", and the rest break one field or entry.
  const std::pair<const char*, const char*> cases[] = {
      {"not json", "parse error"},
      {R"({"bundles": {}})", "a manifest must be"},
      {R"({"packages": {"a": {"hash": "123"}}})", "\"hash\" must be 32 hex digits"},
      {R"({"packages": {"a": {"dependencies": "b"}}})", "\"dependencies\" must be a list of names"},
      {R"({"packages": {"a": 5}})", "package \"a\" must be an object"},
  };
  for (auto& [json, reason] : cases) {
    SCOPED_TRACE(json);
    auto bundle = ManifestPackage(json);
    ASSERT_TRUE(bundle);
    // Clearing here makes the count below cover this one load only.
    ClearLog();
    // The package itself loads; only the manifest asset in it is refused.
    EXPECT_EQ(bundle->LoadAsset<AssetBundleManifest>("AssetBundleManifest"), nullptr);
    // The log names the asset as package name, colon, then the asset name in lower case.
    EXPECT_EQ(ErrorsWith({"AssetBundle:assetbundlemanifest", reason}), 1);
    // Without this the next case would be refused, because a package of the same name would still
    // be loaded.
    bundle->Unload(true);
  }
}

TEST(Hash128Test, TextRoundTripsAndOnlyThirtyTwoHexDigitsParse) {
  struct Case {
    const char* text;
    const char* shown;  // nullptr: refused
  };
  // Upper case is accepted but shown in lower case. The refused texts have 19 digits, 33 digits, a
  // "g" as the last of 32, and none.
  const Case cases[] = {
      {"00112233445566778899aabbccddeeff", "00112233445566778899aabbccddeeff"},
      {"00112233445566778899AABBCCDDEEFF", "00112233445566778899aabbccddeeff"},
      {"0011223344556677889", nullptr},
      {"00112233445566778899aabbccddeefff", nullptr},
      {"00112233445566778899aabbccddeefg", nullptr},
      {"", nullptr},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.text);
    Hash128 hash;
    EXPECT_EQ(Hash128::TryParse(c.text, hash), c.shown != nullptr);
    // Parse cannot report a failure itself: refused text becomes the all-zero hash, which
    // isValid() tells apart.
    EXPECT_EQ(Hash128::Parse(c.text).ToString(), c.shown ? c.shown : "00000000000000000000000000000000");
    EXPECT_EQ(Hash128::Parse(c.text).isValid(), c.shown != nullptr);
  }
  Hash128 a = Hash128::Parse("0123456789abcdef0123456789abcdef");
  EXPECT_EQ(Hash128::Parse(a.ToString()), a);
  EXPECT_NE(a, Hash128());
}

}  // namespace
}  // namespace AssetTest
