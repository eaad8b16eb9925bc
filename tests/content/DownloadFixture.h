#pragma once
// A resource server on 127.0.0.1 serving sub-game content made by the real
// packer, the content-URL rule installed as the game manager installs it, and
// checks of what arrived.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "content/packages/AssetBundleSubGameManager.h"
#include "content/paths/Common.h"
#include "content/packages/ContentPacker.h"
#include "content/paths/ContentPath.h"
#include "content/paths/ResourcesManifest.h"
#include "content/downloads/WebRequestDownload.h"
#include "engine/core/BackgroundJobs.h"
#include "engine/core/Format.h"
#include "framework/files/CryptUtils.h"
#include "tests/content/ManagerFixture.h"
#include "tests/support/TestHttpServer.h"

namespace ContentTest {

// One package of a packed game: one asset of random bytes.
struct FixturePackage {
  std::string name;  // "game001/main"
  size_t size = 20000;
  unsigned seed = 1;
  bool compress = false;
};

// A package record of a manifest written by a test.
struct FixtureRecord {
  std::string name;
  int64_t size = 0;
  uint32_t crc = 0;
  bool compress = false;
  int64_t compressSize = 0;
};

class DownloadFixture : public ManagerFixture {
 protected:
  void SetUp() override {
    ManagerFixture::SetUp();
    mWww = mRoot / "www";
    fs::create_directories(mWww);
    mServer = std::make_unique<ArboTest::TestHttpServer>(mWww);
    InstallUrlRule();
    // Transfers retry after a short wait only, so that the many cut ones keep the tests quick.
    WebRequestDownload::retryDelayMilliseconds = 10;
  }
  // As GameManager answers: base + "game/" + game + "/" + version + "/AssetBundle/".
  void InstallUrlRule() {
    Common::GetAssetBundleDownloadURLBySubGameFunc = [this](const std::string& url, const std::string& game) {
      std::string base = url;
      if (base.empty() || base.back() != '/') base += '/';
      return base + "game/" + game + "/" + Engine::Format::Int(mVersion) + "/AssetBundle/";
    };
  }
  void TearDown() override {
    mServer.reset();
    ManagerFixture::TearDown();
  }

  static std::string Bytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
  }

  // Packs a version of a game into out with the packer.
  void Pack(const std::string& game, uint32_t version, const std::vector<FixturePackage>& packages, const fs::path& out) {
    const fs::path src = mRoot / ("src" + Engine::Format::Int(++mPacks));
    nlohmann::json list = {{"game", game}, {"version", version}, {"packages", nlohmann::json::array()}};
    for (const FixturePackage& p : packages) {
      const std::string folder = "Assets/Game/" + game + "/" + p.name.substr(p.name.find('/') + 1);
      WriteFile(src / folder / "data.bytes", Bytes(p.size, p.seed));
      list["packages"].push_back({{"name", p.name}, {"assets", {folder}}, {"compress", p.compress}});
    }
    WriteFile(src / "pack.json", list.dump());
    ASSERT_TRUE(Arbo::PackContent(src.string(), out.string()));
  }
  // The folder the resource server serves a version of a game from.
  fs::path Served(const std::string& game, uint32_t version) const {
    return mWww / "game" / game / Engine::Format::UInt(version) / "AssetBundle";
  }
  std::string ServedUrlPath(const std::string& game, const std::string& file) const {
    return "/game/" + game + "/" + Engine::Format::Int(mVersion) + "/AssetBundle/" + file;
  }
  void Publish(const std::string& game, uint32_t version, const std::vector<FixturePackage>& packages) {
    Pack(game, version, packages, Served(game, version));
  }
  // The game as an earlier run installed it: packages and manifests, no archives.
  void Install(const std::string& game, uint32_t version, const std::vector<FixturePackage>& packages) {
    const fs::path out = fs::path(Common::PATH()) / ContentPath::ToLower(game);
    Pack(game, version, packages, out);
    for (const auto& e : fs::recursive_directory_iterator(out))
      if (e.path().extension() == ".7z") fs::remove(e.path());
  }
  static std::shared_ptr<ResourcesManifest> ManifestAt(const fs::path& folder) {
    return ResourcesManifest::Load((folder / Common::RESOURCES_MANIFEST_FILE_NAME).string());
  }

  // A manifest written by hand, for files the packer would refuse.
  static std::shared_ptr<ResourcesManifest> ManifestOf(const std::vector<FixtureRecord>& records) {
    nlohmann::json bundles = nlohmann::json::object();
    for (const FixtureRecord& r : records)
      bundles[r.name] = {{"AssetBundleName", r.name}, {"Size", r.size},       {"Crc", r.crc},
                         {"IsCompress", r.compress},  {"CompressSize", r.compressSize}};
    return ResourcesManifest::LoadContent(nlohmann::json{{"Version", 1}, {"AssetBundles", bundles}}.dump());
  }
  // A file served under /raw/ and the record that describes it.
  FixtureRecord ServeRaw(const std::string& name, const std::string& bytes, bool compress = false) {
    const fs::path plain = mRoot / "raw-src" / name;
    WriteFile(plain, bytes);
    FixtureRecord record{name, static_cast<int64_t>(bytes.size()),
                      static_cast<uint32_t>(*CryptUtils::CRC32FromFile(plain.string())), compress, 0};
    if (compress) {
      fs::create_directories((mWww / "raw" / name).parent_path());
      EXPECT_TRUE(CryptUtils::CompressFileLZMA(plain.string(), (mWww / "raw" / (name + ".7z")).string()));
      record.compressSize = static_cast<int64_t>(fs::file_size(mWww / "raw" / (name + ".7z")));
    } else {
      WriteFile(mWww / "raw" / name, bytes);
    }
    return record;
  }
  std::string RawUrl() const { return mServer->Url("/raw/"); }

  static bool SameBytes(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::is_regular_file(a, ec) && fs::is_regular_file(b, ec) && ReadFile(a) == ReadFile(b);
  }
  // Every file of the folder that the manifest lists is the package it describes.
  static testing::AssertionResult PresentOnesMatch(const fs::path& folder, const ResourcesManifest& manifest) {
    for (const auto& [name, record] : *manifest.RawData->AssetBundles) {
      const fs::path file = folder / name;
      std::error_code ec;
      if (!fs::exists(file, ec)) continue;
      auto crc = CryptUtils::CRC32FromFile(file.string());
      if (static_cast<int64_t>(fs::file_size(file)) != record->Size || !crc || static_cast<uint32_t>(*crc) != record->Crc)
        return testing::AssertionFailure() << name << " is under its final name but does not match its record";
    }
    return testing::AssertionSuccess();
  }
  // Regular files below a folder, relative, sorted.
  static std::vector<std::string> FilesBelow(const fs::path& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    if (!fs::exists(folder, ec)) return files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
      if (e.is_regular_file()) files.push_back(fs::relative(e.path(), folder).string());
    std::sort(files.begin(), files.end());
    return files;
  }
  // Every worker returned, so no late event can still come.
  void WorkersDone() {
    ASSERT_TRUE(Await([] { return Engine::BackgroundJobs::Get().pending() == 0; }));
  }

  fs::path mWww;
  std::unique_ptr<ArboTest::TestHttpServer> mServer;
  int64_t mVersion = 2;
  int mPacks = 0;
};

}  // namespace ContentTest
