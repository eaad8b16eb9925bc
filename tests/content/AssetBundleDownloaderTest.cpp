#include "content/downloads/AssetBundleDownloader.h"

#include <fstream>
#include <set>

#include "content/downloads/Compress.h"
#include "engine/net/WebRequest.h"
#include "tests/content/DownloadFixture.h"

namespace ContentTest {
namespace {

using Q = AssetBundleDownloader;

std::set<std::string> AsSet(const std::vector<std::string>& names) { return {names.begin(), names.end()}; }

class AssetBundleDownloaderTest : public DownloadFixture {
 protected:
  fs::path Root() const { return fs::path(Common::PATH()) / "game001"; }
  // Starts a queue on the URL base and steps frames until it is done.
  std::unique_ptr<Q> Run(const std::string& url, const std::vector<std::string>& names,
                         std::shared_ptr<const ResourcesManifest> manifest, int limit = 1) {
    auto q = std::make_unique<Q>(url, limit);
    EXPECT_TRUE(q->Start(Root().string(), names, std::move(manifest)));
    EXPECT_TRUE(Await([&] { return q->IsDone.load(); }));
    return q;
  }
};

// Plain and compressed packages made by the packer arrive checked under their
// names; archives and staging files are gone; the sizes count as the manifest says.
TEST_F(AssetBundleDownloaderTest, FetchesPlainAndCompressedPackages) {
  const std::vector<FixturePackage> game = {{"game001/a", 30000, 1}, {"game001/b", 50000, 2, true}, {"game001/c", 1000, 3}};
  Publish("Game001", 2, game);
  auto manifest = ManifestAt(Served("Game001", 2));
  // An older, longer "b" is replaced completely.
  WriteFile(Root() / "game001/b", Bytes(200000, 9));

  auto q = Run(mServer->Url(ServedUrlPath("Game001", "")), {"game001/a", "game001/b", "game001/c"}, manifest);
  EXPECT_EQ(q->ErrorCode.load(), emErrorCode::None);
  EXPECT_FALSE(q->IsFailed());
  EXPECT_EQ(AsSet(q->CompleteDownloads()), (std::set<std::string>{"game001/a", "game001/b", "game001/c"}));
  EXPECT_TRUE(q->FailedDownloads().empty());
  EXPECT_TRUE(q->ImcompleteDownloads().empty());
  for (const auto& p : game) EXPECT_TRUE(SameBytes(Root() / p.name, Served("Game001", 2) / p.name)) << p.name;
  EXPECT_EQ(FilesBelow(Root()), (std::vector<std::string>{"game001/a", "game001/b", "game001/c"}));
  // The compressed one came as its archive only.
  EXPECT_EQ(mServer->RequestCount(ServedUrlPath("Game001", "game001/b.7z")), 1);
  EXPECT_EQ(mServer->RequestCount(ServedUrlPath("Game001", "game001/b")), 0);
  const int64_t total = manifest->Find("game001/a")->Size + manifest->Find("game001/b")->CompressSize +
                        manifest->Find("game001/c")->Size;
  EXPECT_EQ(q->TotalSize.load(), total);
  EXPECT_EQ(q->CompletedSize.load(), total);
  EXPECT_TRUE(LogContains("Download AssetBundle Size:" + Engine::Format::Int(total)));
  EXPECT_TRUE(LogContains("AssetBundleDownloader: Download Succeed ->game001/c  has "));
}

// Several transfers at once, each taking the next package from its own callback.
TEST_F(AssetBundleDownloaderTest, RunsUpToItsLimitOfTransfers) {
  std::vector<FixturePackage> game;
  std::vector<std::string> names;
  for (unsigned i = 0; i < 9; ++i) {
    game.push_back({"game001/p" + Engine::Format::UInt(i), 10000 + i * 977, i + 1, i % 3 == 0});
    names.push_back(game.back().name);
  }
  Publish("Game001", 2, game);
  auto q = Run(mServer->Url(ServedUrlPath("Game001", "")), names, ManifestAt(Served("Game001", 2)), 3);
  EXPECT_EQ(q->ErrorCode.load(), emErrorCode::None);
  EXPECT_EQ(AsSet(q->CompleteDownloads()), AsSet(names));
  for (const auto& p : game) EXPECT_TRUE(SameBytes(Root() / p.name, Served("Game001", 2) / p.name)) << p.name;
}

TEST_F(AssetBundleDownloaderTest, AnEmptyListIsDoneAtOnceAndNoManifestIsAParameterError) {
  Q empty(RawUrl(), 1);
  EXPECT_TRUE(empty.Start(Root().string(), std::vector<std::string>{}, ManifestOf({})));
  EXPECT_TRUE(empty.IsDone.load());
  EXPECT_EQ(empty.ErrorCode.load(), emErrorCode::None);

  Q none(RawUrl(), 1);
  EXPECT_FALSE(none.Start(Root().string(), "game001/a", nullptr));
  EXPECT_TRUE(none.IsDone.load());
  EXPECT_EQ(none.ErrorCode.load(), emErrorCode::ParameterError);
  EXPECT_TRUE(HasError("AssetBundleDownloader: Start -> resources_manifest is null"));
  // A queue runs once.
  EXPECT_FALSE(empty.Start(Root().string(), "game001/a", ManifestOf({})));
}

// Names a manifest gives that cannot be fetched fail at once; the queue still ends.
TEST_F(AssetBundleDownloaderTest, BadNamesFailWithoutHoldingTheQueue) {
  FixtureRecord good = ServeRaw("game001/good", Bytes(5000, 1));
  FixtureRecord compressed = ServeRaw("game001/x", Bytes(5000, 2), true);
  FixtureRecord clash{"game001/x.7z", 100, 0};  // the file that "x", compressed, arrives as
  auto manifest = ManifestOf({good, compressed, clash, {"../escape", 10, 0}, {"/abs/olute", 10, 0},
                              {"game001/part.download", 10, 0}, {"a\\b", 10, 0}});
  auto q = Run(RawUrl(),
               {"game001/good", "game001/unknown", "game001/good", "../escape", "/abs/olute", "game001/part.download",
                "a\\b", "game001/x", "game001/x.7z"},
               manifest);
  EXPECT_EQ(q->ErrorCode.load(), emErrorCode::DownloadFailed);
  EXPECT_EQ(AsSet(q->CompleteDownloads()), (std::set<std::string>{"game001/good", "game001/x"}));
  EXPECT_EQ(AsSet(q->FailedDownloads()), (std::set<std::string>{"game001/unknown", "../escape", "/abs/olute",
                                                                 "game001/part.download", "a\\b", "game001/x.7z"}));
  EXPECT_TRUE(q->ImcompleteDownloads().empty());
  // A repeated name is fetched once; refused ones never reach the server.
  EXPECT_EQ(mServer->RequestCount("/raw/game001/good"), 1);
  EXPECT_EQ(mServer->RequestCount("/raw/game001/x.7z"), 1);
  EXPECT_TRUE(LogContains("AssetBundleDownloader.Download - AssetBundleName is invalid. ->game001/unknown"));
  EXPECT_TRUE(HasError("ContentPath.Join: refused name \"../escape\""));
  EXPECT_FALSE(fs::exists(fs::path(Common::PATH()) / "escape"));
  EXPECT_TRUE(HasError("FAILED ==>game001/unknown  <= 0"));
}

// A package counts only when, after transfer and unpacking, it is what the
// manifest describes; otherwise it fails, nothing of it stays, and an older file
// under its name is kept.
TEST_F(AssetBundleDownloaderTest, PackagesThatDoNotMatchTheirRecordFail) {
  const std::string bytes = Bytes(40000, 5);
  struct Case {
    const char* label;
    bool compress;
    std::function<void(FixtureRecord&, const fs::path& served)> spoil;
  };
  const std::vector<Case> cases = {
      {"another CRC", false, [](FixtureRecord& r, const fs::path&) { r.crc ^= 1; }},
      {"another size", false, [](FixtureRecord& r, const fs::path&) { r.size -= 1; }},
      {"another CRC after unpacking", true, [](FixtureRecord& r, const fs::path&) { r.crc ^= 0x80000000u; }},
      {"damaged archive", true,
       [](FixtureRecord&, const fs::path& served) {
         std::string data = ReadFile(served);
         for (size_t i = 100; i < data.size(); i += 7) data[i] = static_cast<char>(~data[i]);
         WriteFile(served, data);
       }},
      {"header longer than Size", true,
       [](FixtureRecord&, const fs::path& served) {
         std::string data = ReadFile(served);
         data[5 + 3] = 0x7F;  // an unpacked length far above the manifest's
         WriteFile(served, data);
       }},
      {"no Size for an archive", true, [](FixtureRecord& r, const fs::path&) { r.size = 0; }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string name = "game001/p" + Engine::Format::Int(++n);
    FixtureRecord record = ServeRaw(name, bytes, c.compress);
    c.spoil(record, mWww / "raw" / (c.compress ? name + ".7z" : name));
    WriteFile(Root() / name, "older");
    auto q = Run(RawUrl(), {name}, ManifestOf({record}));
    EXPECT_EQ(q->ErrorCode.load(), emErrorCode::DownloadFailed);
    EXPECT_EQ(q->FailedDownloads(), std::vector<std::string>{name});
    EXPECT_EQ(ReadFile(Root() / name), "older");
    EXPECT_TRUE(FilesBelow(Root() / ".incoming").empty());
  }
}

// A server that sends far more than the record allows is stopped at the record's size,
// whether it declares the length or not; nothing more is written or asked again.
TEST_F(AssetBundleDownloaderTest, ABodyPastItsRecordsSizeStopsThere) {
  const std::string served = Bytes(8 << 20, 9);
  struct Case {
    const char* label;
    bool compress;
    bool chunked;
  };
  const Case cases[] = {{"declared", false, false}, {"chunked", false, true}, {"compressed, chunked", true, true}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string name = "game001/big" + Engine::Format::Int(++n);
    FixtureRecord record = ServeRaw(name, Bytes(4167, 3), c.compress);
    const std::string path = "/raw/" + (c.compress ? name + ".7z" : name);
    WriteFile(mWww / path.substr(1), served);
    if (c.chunked) mServer->Chunked(path);
    auto q = Run(RawUrl(), {name}, ManifestOf({record}));
    EXPECT_EQ(q->ErrorCode.load(), emErrorCode::DownloadFailed);
    EXPECT_EQ(mServer->RequestCount(path), 1);
    EXPECT_LT(mServer->BytesSent(path), served.size() / 2);
    EXPECT_TRUE(HasError("The body passes the " + Engine::Format::Int(c.compress ? record.compressSize : record.size) +
                         " bytes allowed"));
    EXPECT_FALSE(fs::exists(Root() / name));
    EXPECT_TRUE(FilesBelow(Root() / ".incoming").empty());
  }
}

// A failed transfer fails its package only; a compressed one is named without ".7z".
TEST_F(AssetBundleDownloaderTest, ATransferErrorFailsOnlyItsPackage) {
  FixtureRecord a = ServeRaw("game001/a", Bytes(3000, 1), true);
  FixtureRecord b = ServeRaw("game001/b", Bytes(3000, 2));
  mServer->Fail("/raw/game001/a.7z", 404);
  auto q = Run(RawUrl(), {"game001/a", "game001/b"}, ManifestOf({a, b}));
  EXPECT_EQ(q->ErrorCode.load(), emErrorCode::DownloadFailed);
  EXPECT_EQ(q->FailedDownloads(), std::vector<std::string>{"game001/a"});
  EXPECT_EQ(q->CompleteDownloads(), std::vector<std::string>{"game001/b"});
  EXPECT_TRUE(HasError("FAILED:\n" + RawUrl() + "game001/a.7z      <----NotFound"));
}

// ".7z" marks a compressed file only at the end of a name, and only with IsCompress.
TEST_F(AssetBundleDownloaderTest, SevenZipCountsOnlyAsASuffixOfACompressedPackage) {
  const struct {
    const char* name;
    bool compressed;
    const char* plain;
  } names[] = {{"a.7z", true, "a"}, {"a.7z.b", false, "a.7z.b"}, {".7z", false, ".7z"}, {"a", false, "a"},
               {"a.7z.7z", true, "a.7z"}};
  for (const auto& n : names) {
    EXPECT_EQ(Compress::IsCompressFile(n.name), n.compressed) << n.name;
    EXPECT_EQ(Compress::GetDefaultFileName(n.name), n.plain) << n.name;
  }
  FixtureRecord plain = ServeRaw("game001/data.7z.b", Bytes(3000, 1));
  FixtureRecord alsoPlain = ServeRaw("game001/pack.7z", Bytes(3000, 2));
  auto q = Run(RawUrl(), {"game001/data.7z.b", "game001/pack.7z"}, ManifestOf({plain, alsoPlain}));
  EXPECT_EQ(q->ErrorCode.load(), emErrorCode::None);
  EXPECT_EQ(ReadFile(Root() / "game001/data.7z.b"), Bytes(3000, 1));
  // Not compressed in its record: kept as it came, not unpacked.
  EXPECT_EQ(ReadFile(Root() / "game001/pack.7z"), Bytes(3000, 2));
}

// The package after the current one is set up while the current one runs; a
// cancel or an abort ends both and starts nothing new.
TEST_F(AssetBundleDownloaderTest, CancelAndAbortStartNothingNew) {
  for (bool abort : {false, true}) {
    SCOPED_TRACE(abort ? "abort" : "cancel");
    std::vector<FixtureRecord> records;
    std::vector<std::string> names;
    for (int i = 0; i < 4; ++i) {
      names.push_back((abort ? "game001/abort" : "game001/cancel") + Engine::Format::Int(i));
      records.push_back(ServeRaw(names.back(), Bytes(20000, static_cast<unsigned>(i))));
    }
    // Whichever of the first two takes the connection first holds it.
    for (const std::string& name : names) mServer->Stall("/raw/" + name, 500, 100);
    Q q(RawUrl(), 1);
    ASSERT_TRUE(q.Start(Root().string(), names, ManifestOf(records)));
    ASSERT_TRUE(Await([&] {
      return mServer->RequestCount("/raw/" + names[0]) + mServer->RequestCount("/raw/" + names[1]) == 1;
    }));
    abort ? q.Abort() : q.Cancel();
    ASSERT_TRUE(Await([&] { return q.IsDone.load(); }));
    EXPECT_EQ(q.ErrorCode.load(), emErrorCode::DownloadFailed);
    EXPECT_EQ(q.FailedDownloads(), (std::vector<std::string>{names[1], names[0]}));
    EXPECT_EQ(q.ImcompleteDownloads(), (std::vector<std::string>{names[2], names[3]}));
    WorkersDone();
    Step(30);
    EXPECT_EQ(mServer->RequestCount("/raw/" + names[2]) + mServer->RequestCount("/raw/" + names[3]), 0);
    EXPECT_TRUE(FilesBelow(Root() / "game001").empty());
  }
}

TEST_F(AssetBundleDownloaderTest, TheConnectionLimitIsProcessWide) {
  Q one(RawUrl(), 1);
  EXPECT_EQ(Engine::WebRequest::maxConnectionsPerServer(), 1);
  Q three(RawUrl(), 3);
  EXPECT_EQ(Engine::WebRequest::maxConnectionsPerServer(), 3);
}

// A queue destroyed at any moment never leaves an unchecked package under its
// final name, and no callback reaches it afterwards.
TEST_F(AssetBundleDownloaderTest, DestroyedMidRunLeavesOnlyCheckedPackages) {
  std::vector<FixtureRecord> records;
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) {
    names.push_back("game001/d" + Engine::Format::Int(i));
    records.push_back(ServeRaw(names.back(), Bytes(60000, static_cast<unsigned>(i)), i % 2 == 0));
  }
  auto manifest = ManifestOf(records);
  for (int frames : {0, 1, 3, 8, 20}) {
    SCOPED_TRACE(frames);
    auto q = std::make_unique<Q>(RawUrl(), 1);
    ASSERT_TRUE(q->Start(Root().string(), names, manifest));
    Step(frames);
    q.reset();
    WorkersDone();
    EXPECT_TRUE(PresentOnesMatch(Root(), *manifest));
    fs::remove_all(Root());
  }
}

}  // namespace
}  // namespace ContentTest
