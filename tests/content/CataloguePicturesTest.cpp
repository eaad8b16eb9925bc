// The catalogue pictures: icons, ad pictures and banners fetched into the cache
// folder when the catalogue has newer ones, recorded in the local state, and
// turned into textures.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "content/paths/GamePath.h"
#include "content/paths/SimpleJsonReader.h"
#include "tests/content/CatalogueFixture.h"
#include "tests/support/RouteHttpServer.h"
#include "tests/support/TestPictures.h"

namespace {

using ContentTest::CatalogueFixture;
using Engine::LogLevel;
using MainApp::AdPicInfo;
using MainApp::BannerInfo;
using MainApp::GameStateInfo;
using MainApp::IconInfo;
using MainApp::LocalGameStateInfo;
using MainApp::SummaryModel;
namespace fs = std::filesystem;

// Drives the icon, ad picture and banner routines against a local HTTP server. A test serves
// bytes, publishes a catalogue, runs a routine to its end, and then compares the requests made,
// the callbacks received, the saved state and the log. The server counts requests and the log
// counts saves for the whole test, so expected numbers are running totals unless the log is
// cleared in between.
class CataloguePicturesTest : public CatalogueFixture {
 protected:
  void SetUp() override {
    CatalogueFixture::SetUp();
    mGame = std::make_shared<GameStateInfo>();
    mGame->gameName = "game001";
    // Registering the game in the shared local state is what puts its icon into the saved file and
    // lets lookups by name, such as GetAdPicTexture("game001", ...), find the same object the
    // tests change through mGame.
    LocalGameStateInfo::Instance()->mLocalGameStateInfo->Set("game001", mGame);
    // The callbacks keep the announced pointers themselves, so a test can check that a listener
    // gets the very object held in the local state and not an equal copy.
    mGame->OnIconDownloadCallback.Add([this](std::shared_ptr<IconInfo> icon) { mIconEvents.push_back(icon); });
    mGame->OnAdPicDownloadCallback.Add(
        [this](std::shared_ptr<AdPicInfo> picture, int position) { mAdPicEvents.emplace_back(picture, position); });
    LocalGameStateInfo::Instance()->OnBannerDownloadCallback.Add(
        [this](std::shared_ptr<BannerInfo> banner) { mBannerEvents.push_back(banner); });
  }

  // This goes into the catalogue as url_prefix. The routines append the rest, so icon.png in
  // version 3 is requested from Prefix() + "/icon/game001/3/icon.png".
  std::string Prefix() const { return mServer.Url("/pics"); }
  // Publishes a catalogue whose pictures lie under Prefix().
  void Publish(const std::string& gameEntry, const std::string& banners = "[]") {
    // Both arguments are pasted in as raw JSON: gameEntry must be a complete object and banners a
    // complete array. If the text does not parse, the assertion below leaves this helper but not
    // the calling test.
    const std::string text = R"({"gameconfig": {"game001": )" + gameEntry + R"(}, "banner": )" + banners + "}";
    SummaryModel::Instance = SimpleJsonReader::ReadFromString<SummaryModel>(text);
    ASSERT_NE(SummaryModel::Instance, nullptr) << text;
  }
  // The file name is not escaped, so a quote or backslash in it would change the JSON. The version
  // is written as a number, not as text.
  std::string IconEntry(const std::string& file, int version) const {
    return R"({"url_prefix": ")" + Prefix() + R"(", "icon": {"filename": ")" + file + R"(", "version": )" +
           Engine::Format::Int(version) + "}}";
  }
  // The path includes the leading "/pics". A path that was not served makes the download fail,
  // which the failure tests rely on. JPEG bytes go out under the same content type as PNG ones.
  void Serve(const std::string& path, const std::string& bytes) { mServer.Answer(path, 200, bytes, "image/png"); }
  size_t Fetches(const std::string& path) const { return mServer.Requests(path).size(); }
  // Counting the log line instead of looking at the file also catches a save that writes the same
  // content again.
  int Saves() const { return LogCount("LocalGameStateInfo Save use "); }

  // The order matters: an entry's index in this array is the position the routine uses in the
  // local list and passes to the callback.
  static std::string AdPics(const std::vector<std::string>& entries) {
    std::string out = "[";
    for (size_t i = 0; i < entries.size(); ++i) out += (i ? "," : "") + entries[i];
    return out + "]";
  }
  std::string AdEntry(const std::string& pictures) const {
    return R"({"url_prefix": ")" + Prefix() + R"(", "adPic": )" + pictures + "}";
  }
  // The subtype is both the display group and a folder of the address: Ad("image", "a.png", 1,
  // "s1") is fetched from /adc/s1/game001/1/a.png.
  static std::string Ad(const std::string& type, const std::string& file, int version, const std::string& subtype) {
    return R"({"type": ")" + type + R"(", "filename": ")" + file + R"(", "version": )" + Engine::Format::Int(version) +
           R"(, "subtype": ")" + subtype + R"("})";
  }
  // Builds a record as if an earlier run had left it. It writes no picture, so a test that needs
  // the file in the cache must write it separately.
  static std::shared_ptr<AdPicInfo> LocalAd(const std::string& type, const std::string& file, int version,
                                            const std::string& subtype) {
    auto picture = std::make_shared<AdPicInfo>();
    picture->type = type;
    picture->filename = file;
    picture->version = version;
    picture->subtype = subtype;
    return picture;
  }

  ArboTest::RouteHttpServer mServer;
  std::shared_ptr<GameStateInfo> mGame;
  std::vector<std::shared_ptr<IconInfo>> mIconEvents;
  // The number is the picture's position in the catalogue's list, which counts videos and skipped
  // entries too.
  std::vector<std::pair<std::shared_ptr<AdPicInfo>, int>> mAdPicEvents;
  std::vector<std::shared_ptr<BannerInfo>> mBannerEvents;
};

// ---------------------------------------------------------------- icons

TEST_F(CataloguePicturesTest, AnIconIsFetchedWhenNewerOrMissingAndRecorded) {
  const std::string png = ArboTest::Png(70, 70);
  Serve("/pics/icon/game001/3/icon.png", png);
  // A new game's icon record has version 0, so 3 counts as newer. The version is part of the
  // address but not of the cache path, which is game001/icon/icon.png.
  Publish(IconEntry("icon.png", 3));
  Run(mGame->DownloadIcon());
  const fs::path file = CacheDir() / "game001/icon/icon.png";
  EXPECT_EQ(ReadFile(file), png);
  EXPECT_EQ(mGame->iconInfo->filename, "icon.png");
  EXPECT_EQ(mGame->iconInfo->version, 3);
  ASSERT_EQ(mIconEvents.size(), 1u);
  EXPECT_EQ(mIconEvents[0], mGame->iconInfo);
  EXPECT_TRUE(Logged(LogLevel::Info, "save icon :game001"));
  EXPECT_EQ(Saves(), 1);
  // The search text has no spaces and a fixed key order, so it also pins down the compact form in
  // which the state is written.
  EXPECT_NE(ReadFile(StateFile()).find(R"("iconInfo":{"filename":"icon.png","version":3})"), std::string::npos);
  std::shared_ptr<Engine::Texture2D> icon = mGame->GetIcon();
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->width(), 70);
  EXPECT_TRUE(Logged(LogLevel::Info, file.string()));

  // The same version with the file present: nothing fetched or announced, but saved.
  Run(mGame->DownloadIcon());
  // Still the one request from the first run, as the server's count is not reset between runs.
  EXPECT_EQ(Fetches("/pics/icon/game001/3/icon.png"), 1u);
  EXPECT_EQ(mIconEvents.size(), 1u);
  EXPECT_EQ(Saves(), 2);

  // A missing file is fetched again; so is a newer version.
  fs::remove(file);
  Run(mGame->DownloadIcon());
  // The record still says version 3, equal to the catalogue's, so the missing file alone causes
  // this second request.
  EXPECT_EQ(Fetches("/pics/icon/game001/3/icon.png"), 2u);
  Serve("/pics/icon/game001/4/icon2.png", ArboTest::Jpeg(90, 90));
  Publish(IconEntry("icon2.png", 4));
  Run(mGame->DownloadIcon());
  EXPECT_EQ(Fetches("/pics/icon/game001/4/icon2.png"), 1u);
  EXPECT_EQ(mGame->iconInfo->version, 4);
  // Three announcements: the first fetch, the fetch after the file was removed, and version 4. The
  // run that found everything current added none.
  EXPECT_EQ(mIconEvents.size(), 3u);
  EXPECT_EQ(mGame->GetIcon()->width(), 90);
  EXPECT_TRUE(fs::exists(file));  // an old file is left in place
}

TEST_F(CataloguePicturesTest, AFailedIconFetchIsLoggedAndNothingIsSaved) {
  // Nothing is served for this address, so the request fails. The record must stay at version 0,
  // otherwise the catalogue's version 3 would no longer look newer and a later run could pass over
  // the missing icon.
  Publish(IconEntry("icon.png", 3));
  Run(mGame->DownloadIcon());
  EXPECT_TRUE(Logged(LogLevel::Error, "download error icon :game001 error: download Error url:" + Prefix() +
                                          "/icon/game001/3/icon.png"));
  EXPECT_EQ(Saves(), 0);
  EXPECT_EQ(mGame->iconInfo->version, 0);
  EXPECT_TRUE(mIconEvents.empty());
  EXPECT_FALSE(fs::exists(CacheDir() / "game001/icon/icon.png"));
  EXPECT_EQ(mGame->GetIcon(), nullptr);
}

TEST_F(CataloguePicturesTest, ASubGameNameWithALineBreakCannotForgeALogLine) {
  const std::string name = "game001\nError: forged";
  mGame->gameName = name;
  // Inside the raw string, \n is a backslash and a letter, which the JSON parser turns into a real
  // line break. The key then equals mGame->gameName, and the entry is found.
  SummaryModel::Instance = SimpleJsonReader::ReadFromString<SummaryModel>(R"({"gameconfig": {"game001\nError: forged": )" +
                                                                        IconEntry("icon.png", 3) + "}}");
  ASSERT_TRUE(SummaryModel::Instance);
  Run(mGame->DownloadIcon());
  // The C++ literal \\n stands for a backslash followed by n: the log must show the break in
  // escaped form, in the name and in the address alike.
  EXPECT_TRUE(Logged(LogLevel::Error, "download error icon :game001\\nError: forged error: download Error url:" +
                                          Prefix() + "/icon/game001\\nError: forged/3/icon.png"));
  // Here \n is a real line break, so this fails if even one message carries the name unescaped.
  for (const auto& line : mLog) EXPECT_EQ(line.message.find("\nError: forged"), std::string::npos) << line.message;
}

TEST_F(CataloguePicturesTest, WithoutTheCatalogueOrItsEntryNothingHappens) {
  // No catalogue has been published at this point. Further down there is one, but with an entry
  // for another game only. Both cases end without a save, unlike a run that finds its pictures up
  // to date, which does save.
  Run(mGame->DownloadIcon());
  Run(mGame->DownloadAdPic());
  SummaryModel::Instance = SimpleJsonReader::ReadFromString<SummaryModel>(R"({"gameconfig": {"game002": {}}})");
  Run(mGame->DownloadIcon());
  Run(mGame->DownloadAdPic());
  EXPECT_EQ(mServer.RequestCount(), 0u);
  EXPECT_EQ(Saves(), 0);
}

TEST_F(CataloguePicturesTest, BadNamesAreRefusedAndNeverFetchedOrWritten) {
  struct Case {
    const char* game;
    const char* file;
  };
  // Game and file name are each tried with a climb to a parent folder, an inner separator and an
  // empty text. The file name is also tried as a bare ".." and as an absolute path.
  const std::vector<Case> cases = {
      {"../evil", "icon.png"}, {"a/b", "icon.png"}, {"game001", "../../../evil.png"}, {"game001", "sub/icon.png"},
      {"game001", ""},         {"game001", ".."},   {"game001", "/abs.png"},           {"", "icon.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.game) + " / " + c.file);
    // Without clearing, the refusal logged for an earlier case would satisfy the check for this
    // one.
    ClearLog();
    mGame->gameName = c.game;
    const std::string text = R"({"gameconfig": {")" + std::string(c.game) + R"(": )" + IconEntry(c.file, 1) + "}}";
    SummaryModel::Instance = SimpleJsonReader::ReadFromString<SummaryModel>(text);
    Run(mGame->DownloadIcon());
    EXPECT_TRUE(Logged(LogLevel::Error, "refused name"));
    EXPECT_EQ(Saves(), 0);
  }
  EXPECT_EQ(mServer.RequestCount(), 0u);
  // From game001/icon three steps up lead out of the cache folder, so the test looks for the file
  // in the folders outside it.
  EXPECT_FALSE(fs::exists(mDataDir / "evil.png"));
  EXPECT_FALSE(fs::exists(mRoot / "evil.png"));
  // A refused name gives an empty folder. Accepted names give a path ending in a slash, so a file
  // name can be appended directly.
  EXPECT_EQ(MainApp::GamePath::GetIconFolder("../x"), "");
  EXPECT_EQ(MainApp::GamePath::GetAdPicFolder("game001"), CacheDir().string() + "/game001/imgs/");
  EXPECT_EQ(MainApp::GamePath::GetBannerFolder("app"), CacheDir().string() + "/app/banner/");
}

// ---------------------------------------------------------------- ad pictures

TEST_F(CataloguePicturesTest, AdPicturesGrowTheLocalListAndOnlyImagesAreFetched) {
  Serve("/pics/adc/s1/game001/1/a.png", ArboTest::Png(80, 80));
  Serve("/pics/adc/s2/game001/2/c.jpg", ArboTest::Jpeg(100, 64));
  Publish(AdEntry(AdPics({Ad("image", "a.png", 1, "s1"), Ad("video", "v.mp4", 5, "s1"), Ad("image", "c.jpg", 2, "s2")})));
  Run(mGame->DownloadAdPic());
  // The local list is filled to the catalogue's length, and the video keeps its place. That is why
  // c.jpg sits at index 2 and is announced with position 2, not 1.
  ASSERT_EQ(mGame->adPic->size(), 3u);
  const auto& local = *mGame->adPic;
  EXPECT_EQ(local[0]->version, 1);
  EXPECT_EQ(local[1]->type, "video");
  EXPECT_EQ(local[1]->version, 0);  // a video position is recorded but never fetched
  EXPECT_EQ(local[2]->filename, "c.jpg");
  ASSERT_EQ(mAdPicEvents.size(), 2u);
  EXPECT_EQ(mAdPicEvents[0], std::make_pair(local[0], 0));
  EXPECT_EQ(mAdPicEvents[1], std::make_pair(local[2], 2));
  EXPECT_EQ(LogCount("save AdPic :game001"), 2);
  EXPECT_EQ(mServer.RequestCount(), 2u);
  // One save covers the whole list; the routine does not save after each picture.
  EXPECT_EQ(Saves(), 1);

  // Nothing newer: nothing fetched or announced.
  Run(mGame->DownloadAdPic());
  // The video's record is still at version 0 against 5 in the catalogue, yet that difference
  // starts no request.
  EXPECT_EQ(mServer.RequestCount(), 2u);
  EXPECT_EQ(mAdPicEvents.size(), 2u);
  EXPECT_EQ(Saves(), 2);
}

TEST_F(CataloguePicturesTest, APositionRecordedAsVideoIsFetchedOnceAndThenRecordedAsAnImage) {
  Serve("/pics/adc/s/game001/1/a.png", ArboTest::Png(80, 80));
  WriteFile(CacheDir() / "game001/imgs/a.png", ArboTest::Png(80, 80));
  // Name, version, subtype and cached file all agree with the catalogue. The type is the one
  // difference, so it alone must cause the fetch.
  mGame->adPic->push_back(LocalAd("video", "a.png", 1, "s"));
  Publish(AdEntry(AdPics({Ad("image", "a.png", 1, "s")})));
  Run(mGame->DownloadAdPic());
  // The second run shows that the new type was recorded. Had it stayed "video", the picture would
  // be fetched again and the count would be 2.
  Run(mGame->DownloadAdPic());
  EXPECT_EQ(Fetches("/pics/adc/s/game001/1/a.png"), 1u);
  EXPECT_EQ((*mGame->adPic)[0]->type, "image");
}

TEST_F(CataloguePicturesTest, AChangedFileNameIsRecordedWithoutAFetchWhenTheFileIsThere) {
  WriteFile(CacheDir() / "game001/imgs/b.png", ArboTest::Png(80, 80));
  mGame->adPic->push_back(LocalAd("image", "a.png", 3, "old"));
  // Both sides have version 3 and b.png is already in the cache, so the new name and group can be
  // taken over without a request.
  Publish(AdEntry(AdPics({Ad("image", "b.png", 3, "new")})));
  Run(mGame->DownloadAdPic());
  EXPECT_EQ(mServer.RequestCount(), 0u);
  const AdPicInfo& local = *(*mGame->adPic)[0];
  EXPECT_EQ(local.filename, "b.png");
  EXPECT_EQ(local.subtype, "new");  // grouped as the catalogue groups it now
  // Listeners are told about the changed record although nothing was downloaded. The "save AdPic"
  // line belongs to real downloads and stays out.
  EXPECT_EQ(mAdPicEvents.size(), 1u);
  EXPECT_FALSE(LogContains("save AdPic :"));
}

TEST_F(CataloguePicturesTest, AFailedAdPictureEndsTheRoutineUnsaved) {
  Serve("/pics/adc/s/game001/1/a.png", ArboTest::Png(80, 80));
  Serve("/pics/adc/s/game001/1/c.png", ArboTest::Png(80, 80));
  // The middle picture is the one not served, which separates what happens before a failure from
  // what happens after it.
  Publish(AdEntry(AdPics({Ad("image", "a.png", 1, "s"), Ad("image", "b.png", 1, "s"), Ad("image", "c.png", 1, "s")})));
  Run(mGame->DownloadAdPic());
  EXPECT_TRUE(Logged(LogLevel::Error, "download error AdPic :game001 error: download Error" + Prefix() +
                                          "/adc/s/game001/1/b.png"));
  ASSERT_EQ(mAdPicEvents.size(), 1u);
  EXPECT_EQ(mAdPicEvents[0].second, 0);
  // c.png could have been fetched, so a count of zero shows that the routine stopped at b.png
  // instead of moving on.
  EXPECT_EQ(Fetches("/pics/adc/s/game001/1/c.png"), 0u);
  EXPECT_EQ(Saves(), 0);
}

TEST_F(CataloguePicturesTest, ABadSubtypeSkipsItsPictureOnly) {
  Serve("/pics/adc/s/game001/1/c.png", ArboTest::Png(80, 80));
  Publish(AdEntry(AdPics({Ad("image", "a.png", 1, "../up"), Ad("image", "c.png", 1, "s")})));
  Run(mGame->DownloadAdPic());
  // The subtype becomes a folder of the address, so it is checked like a name. Unlike a failed
  // download, a refused subtype lets the routine go on, keep position 1 for c.png and save.
  EXPECT_TRUE(Logged(LogLevel::Error, "Refused subtype \"../up\""));
  EXPECT_EQ(mServer.RequestCount(), 1u);
  ASSERT_EQ(mAdPicEvents.size(), 1u);
  EXPECT_EQ(mAdPicEvents[0].second, 1);
  EXPECT_EQ(Saves(), 1);
}

TEST_F(CataloguePicturesTest, AdPictureTexturesComeByGroupOrPositionAndSmallOrBrokenFilesGo) {
  const fs::path folder = CacheDir() / "game001/imgs";
  WriteFile(folder / "a.png", ArboTest::Png(80, 80));
  // One pixel too narrow: 63 is refused although the height is 200, while the 64 pixel height of
  // c.jpg below is accepted. Both sides must reach 64.
  WriteFile(folder / "small.png", ArboTest::Png(63, 200));
  WriteFile(folder / "c.jpg", ArboTest::Jpeg(100, 64));
  WriteFile(folder / "bad.png", "no picture");
  *mGame->adPic = {LocalAd("image", "a.png", 1, "s1"), LocalAd("image", "small.png", 1, "s1"),
                   LocalAd("image", "c.jpg", 1, "s2"), LocalAd("image", "bad.png", 1, "s2"),
                   LocalAd("image", "missing.png", 1, "s2"), nullptr};
  std::shared_ptr<LocalGameStateInfo> state = LocalGameStateInfo::Instance();

  auto s1 = state->GetAdPicTexture("game001", "s1");
  ASSERT_TRUE(s1);
  ASSERT_EQ(s1->size(), 1u);
  EXPECT_EQ((*s1)[0]->width(), 80);
  // Reading the textures has a side effect: a cached file that is too small or cannot be decoded
  // is deleted, so a later lookup no longer finds it.
  EXPECT_FALSE(fs::exists(folder / "small.png"));
  auto s2 = state->GetAdPicTexture("game001", "s2");
  ASSERT_TRUE(s2);
  ASSERT_EQ(s2->size(), 1u);
  EXPECT_EQ((*s2)[0]->height(), 64);
  EXPECT_FALSE(fs::exists(folder / "bad.png"));  // no picture is no picture, never a stand-in
  // Callers must tell two answers apart: an unknown group of a known game gives no list, while an
  // unknown game gives an empty one.
  EXPECT_EQ(state->GetAdPicTexture("game001", "nope"), std::nullopt);
  auto none = state->GetAdPicTexture("game002", "s1");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  // The lookup by group deleted this file. It is written again with the short side now the height,
  // so the lookup by position tests the other dimension.
  WriteFile(folder / "small.png", ArboTest::Png(200, 63));
  struct Case {
    int position;
    int width;  // 0: none
  };
  // Positions 0 and 2 hold usable pictures. 1 is too small, 3 was deleted above, 4 never had a
  // file, 5 is a null entry, and 6 and -1 lie outside the list of six.
  for (const Case& c : std::vector<Case>{{0, 80}, {1, 0}, {2, 100}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {-1, 0}}) {
    std::shared_ptr<Engine::Texture2D> texture = state->GetAdPicTexture("game001", c.position);
    EXPECT_EQ(texture ? texture->width() : 0, c.width) << c.position;
  }
  EXPECT_FALSE(fs::exists(folder / "small.png"));
  EXPECT_EQ(state->GetAdPicTexture("game002", 0), nullptr);
}

// ---------------------------------------------------------------- banners

TEST_F(CataloguePicturesTest, BannersWaitForTheFirstCatalogueAndAreFetchedAndRecorded) {
  Serve("/pics/banner/other/2/b.png", ArboTest::Png(300, 100));
  Ship("summary_en.json", R"({"banner": [{"app": "other", "url_prefix": ")" + Prefix() +
                              R"(", "filename": "b.png", "version": 2}]})");
  std::shared_ptr<LocalGameStateInfo> state = LocalGameStateInfo::Instance();
  mHost = Host();
  // Started directly instead of through Run, which would wait for an end that cannot come before
  // the catalogue is loaded. mHost is set first so that LoadCatalogue uses the same component.
  Engine::RoutineHandle banner = mHost->StartCoroutine(state->DownloadBanner());
  Step(5);
  // Still waiting after five steps: the routine must not take a catalogue that has not arrived yet
  // for an empty one.
  EXPECT_TRUE(banner.IsRunning());
  LoadCatalogue();
  ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return !banner.IsRunning(); }));
  std::shared_ptr<BannerInfo> local = state->GetBannerInfo("other");
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->version, 2);
  EXPECT_EQ(local->url_prefix, Prefix());
  ASSERT_EQ(mBannerEvents.size(), 1u);
  EXPECT_EQ(mBannerEvents[0], local);
  EXPECT_TRUE(Logged(LogLevel::Info, "save banner :b.png"));
  EXPECT_EQ(Saves(), 1);
  EXPECT_EQ(state->GetBannerTexture("other")->width(), 300);
  EXPECT_EQ(state->GetBannerTexture("unknown"), nullptr);

  // The catalogue renames the file it already has: recorded and announced, not fetched.
  WriteFile(CacheDir() / "other/banner/b2.png", ArboTest::Png(120, 120));
  // The version stays 2 and the prefix leads nowhere useful, so a needless request would show up
  // as a failure.
  SummaryModel::Instance = SimpleJsonReader::ReadFromString<SummaryModel>(
      R"({"banner": [{"app": "other", "url_prefix": "http://unused", "filename": "b2.png", "version": 2}]})");
  Run(state->DownloadBanner());
  // The pointer taken before the second run sees the new name, so the existing record is updated
  // in place and not replaced.
  EXPECT_EQ(local->filename, "b2.png");
  EXPECT_EQ(mBannerEvents.size(), 2u);
  EXPECT_EQ(LogCount("save banner :"), 1);
  EXPECT_EQ(mServer.RequestCount(), 1u);
  EXPECT_EQ(state->GetBannerTexture("other")->width(), 120);
}

TEST_F(CataloguePicturesTest, BannerFailuresAndBadAppsAndNoCatalogue) {
  // Every catalogue source failed: there is nothing to wait for.
  LoadCatalogue();
  // The load is finished although it produced no catalogue. The banner routine has to watch this
  // flag as well, or it would wait forever.
  ASSERT_TRUE(SummaryModel::isLoadFinish);
  Run(LocalGameStateInfo::Instance()->DownloadBanner());
  EXPECT_TRUE(Logged(LogLevel::Warning, "no catalogue was loaded"));
  EXPECT_EQ(Saves(), 0);

  SummaryModel::Instance = SimpleJsonReader::ReadFromString<SummaryModel>(
      R"({"banner": [{"app": "../x", "url_prefix": ")" + Prefix() + R"(", "filename": "b.png", "version": 1},)" +
      R"({"app": "other", "url_prefix": ")" + Prefix() + R"(", "filename": "b.png", "version": 1}]})");
  Run(LocalGameStateInfo::Instance()->DownloadBanner());
  EXPECT_TRUE(Logged(LogLevel::Error, "refused name \"../x\""));
  EXPECT_TRUE(Logged(LogLevel::Error, "download error banner :b.png error: download Error" + Prefix() +
                                          "/banner/other/1/b.png"));
  // The refused app caused no request, so this one belongs to the second entry. A refusal does not
  // end the routine, but the failed download leaves the state unsaved.
  EXPECT_EQ(mServer.RequestCount(), 1u);
  EXPECT_EQ(Saves(), 0);
  EXPECT_TRUE(mBannerEvents.empty());
  EXPECT_EQ(LocalGameStateInfo::Instance()->GetBannerInfo("../x"), nullptr);
}

}  // namespace
