/*
 * Exercises the file operations that install and maintain content: copying shipped files by
 * routine or blocking, writing, deleting, measuring, and loading packages from disk. Sources are
 * mostly written into the shipped folder and results looked for in the installed one, the only
 * place where writes and deletes are let through. Tests of routines start them on a host object
 * and step frames until a callback or flag reports the end; the blocking calls need no frames.
 * Many failure checks look at the log as well as the result, and at the disk to see that nothing
 * was changed.
 */
#include "content/paths/FileHelper.h"

#include <zlib.h>

#include "content/paths/Common.h"
#include "content/packages/ContentPacker.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleManifest.h"
#include "tests/content/ContentFixture.h"
#include "tests/support/TestHttpServer.h"

namespace ContentTest {
namespace {

// Adds helpers that place a shipped file, name an installed one and run the copy routine to its
// end.
class FileHelperTest : public ContentFixture {
 protected:
  // Writes the file and answers its full path, ready to be passed as a copy source.
  std::string ShippedFile(const std::string& relative, const std::string& content) {
    WriteFile(Shipped() / relative, content);
    return (Shipped() / relative).string();
  }
  // Only builds the path; nothing is created, so a test can check that the code under test makes
  // the file.
  std::string InstalledFile(const std::string& relative) { return (Installed() / relative).string(); }

  // Runs the copy routine on a host and answers what it reported.
  std::optional<bool> CopyByRoutine(const std::string& src, const std::string& dest) {
    // Stays empty if the routine never reports. An empty optional equals neither true nor false,
    // so a comparison with false cannot pass just because no answer came.
    std::optional<bool> result;
    Host()->StartCoroutine(FileHelper::CopyStreamingAssetsToFile(src, dest, [&](bool ok) { result = ok; }));
    StepUntil([&] { return result.has_value(); });
    return result;
  }
};

TEST_F(FileHelperTest, RoutineCopiesAShippedFileAndEndsAFrameLater) {
  // The explicit length 10 keeps the NUL and the bytes after it, so the copy is shown to be
  // binary-exact and not cut at the NUL.
  const std::string src = ShippedFile("mainapp/AssetBundle", std::string("PK\0\x01 bytes", 10));
  const std::string dest = InstalledFile("mainapp/AssetBundle");
  std::optional<bool> result;
  Host()->StartCoroutine(FileHelper::CopyStreamingAssetsToFile(src, dest, [&](bool ok) { result = ok; }));
  EXPECT_FALSE(result.has_value());  // the request ends in a later frame
  ASSERT_TRUE(StepUntil([&] { return result.has_value(); }));
  EXPECT_TRUE(*result);
  EXPECT_EQ(ReadFile(dest), ReadFile(src));
  EXPECT_TRUE(LogOf(Engine::LogLevel::Error).empty());
  // Over an existing file, and from an address that is already a file URL.
  WriteFile(src, "second");
  EXPECT_EQ(CopyByRoutine("file://" + src, dest), true);
  EXPECT_EQ(ReadFile(dest), "second");
  // A path holding "///" but no "://" is read directly.
  const std::string slashes = (Shipped() / "mainapp").string() + "///AssetBundle";
  WriteFile(src, "third");
  EXPECT_EQ(CopyByRoutine(slashes, dest), true);
  EXPECT_EQ(ReadFile(dest), "third");
  EXPECT_TRUE(NoTemporaries(Installed()));
}

TEST_F(FileHelperTest, RoutineFailuresAreLoggedAndLeaveTheDestinationAlone) {
  const std::string dest = InstalledFile("mainapp/ResourcesManifest.cfg");
  EXPECT_EQ(CopyByRoutine((Shipped() / "mainapp/none.cfg").string(), dest), false);
  // A plain path is turned into a file URL before the request, and the message holds both the URL
  // and the path as given.
  EXPECT_TRUE(HasError("\nurl:file://" + (Shipped() / "mainapp/none.cfg").string() + "\nsrc :"));
  EXPECT_TRUE(HasError("\ndest:" + dest));
  EXPECT_FALSE(fs::exists(dest));

  WriteFile(dest, "kept");
  // The "///" form takes the direct read, which fails with a message of its own. The destination
  // now exists, so this also shows that a failed copy does not truncate it.
  EXPECT_EQ(CopyByRoutine((Shipped() / "none").string() + "///x", dest), false);
  EXPECT_TRUE(HasError("Not exist: "));
  EXPECT_EQ(ReadFile(dest), "kept");

  // Nothing is written outside the content folder, whatever the caller asks.
  const std::string src = ShippedFile("mainapp/x", "x");
  // This is the folder that holds the content folder, one level too high.
  const fs::path outside = mDataDir / "files" / "x";
  EXPECT_EQ(CopyByRoutine(src, outside.string()), false);
  EXPECT_TRUE(HasError("FileHelper.CopyStreamingAssetsToFile refused: outside the content folder"));
  EXPECT_FALSE(fs::exists(outside));
  // The shipped folder is a source only; a copy into it is refused like any other outside path.
  EXPECT_EQ(CopyByRoutine(src, (Shipped() / "mainapp/y").string()), false);
  EXPECT_FALSE(fs::exists(Shipped() / "mainapp/y"));
}

TEST_F(FileHelperTest, BlockingCopySucceedsAndFailsWithoutFrames) {
  const std::string src = ShippedFile("game001/game001/pack", "package bytes");
  const std::string dest = InstalledFile("game001/game001/pack");
  // No frame is stepped here: the call has to finish the whole transfer before it returns.
  EXPECT_TRUE(FileHelper::SyncCopyStreamingAssetsToFile(src, dest));
  EXPECT_EQ(ReadFile(dest), "package bytes");
  EXPECT_FALSE(FileHelper::SyncCopyStreamingAssetsToFile(src + ".none", dest + ".none"));
  EXPECT_TRUE(HasError(":file://" + src + ".none src:" + src + ".none dest:" + dest + ".none"));
  EXPECT_FALSE(fs::exists(dest + ".none"));
  // The source is good, so only the destination can be the cause of this failure.
  EXPECT_FALSE(FileHelper::SyncCopyStreamingAssetsToFile(src, (mRoot / "elsewhere").string()));
  EXPECT_FALSE(fs::exists(mRoot / "elsewhere"));
  EXPECT_FALSE(FileHelper::SyncCopyStreamingAssetsToFile((Shipped() / "none").string() + "///x", dest));
  EXPECT_TRUE(HasError("Not exist: "));
  EXPECT_EQ(ReadFile(dest), "package bytes");
}

// The blocking copy holds the main thread; a server that stops sending must not
// hold it for ever, since the request itself has no time-out.
TEST_F(FileHelperTest, BlockingCopyOfAStalledTransferGivesUpAfterItsBound) {
  WriteFile(mRoot / "served/pack", "package bytes");
  ArboTest::TestHttpServer server(mRoot / "served");
  server.Stall("/pack", 60000, 4);
  const std::string url = server.Url("/pack");
  const std::string dest = InstalledFile("game001/game001/pack");
  // The bound is a static setting and so applies to both copies below: the first must give up
  // after 0.3 seconds, and the second has to finish within them.
  FileHelper::SyncCopyTimeoutSeconds = 0.3;
  EXPECT_FALSE(FileHelper::SyncCopyStreamingAssetsToFile(url, dest));
  EXPECT_TRUE(HasError("Timed out:" + url + " src:" + url + " dest:" + dest));
  EXPECT_FALSE(fs::exists(dest));
  EXPECT_TRUE(NoTemporaries(Installed()));

  // With the stall lifted, the same address and destination work, so the abandoned transfer leaves
  // nothing behind that blocks another try.
  server.Reset("/pack");
  EXPECT_TRUE(FileHelper::SyncCopyStreamingAssetsToFile(url, dest));
  EXPECT_EQ(ReadFile(dest), "package bytes");
}

TEST_F(FileHelperTest, StartCopyInitialFileCopiesShippedToInstalled) {
  ShippedFile("game001/ResourcesManifest.cfg", R"({"Version": 4})");
  std::optional<bool> result;
  // The game is given as "Game001" while the file lies under game001; both the source and the
  // destination path lower it.
  Host()->StartCoroutine(Common::StartCopyInitialFile("ResourcesManifest.cfg", "Game001", [&](bool ok) { result = ok; }));
  ASSERT_TRUE(StepUntil([&] { return result.has_value(); }));
  EXPECT_TRUE(*result);
  // Reading the version back through the installed path proves that the copy arrived where the
  // loader looks for it.
  auto manifest = Common::LoadResourcesManifest("GAME001");
  ASSERT_NE(manifest, nullptr);
  EXPECT_EQ(manifest->RawData->Version, 4u);

  // Without IsNeedHotFix both rules name the shipped file: nothing to write.
  SetHotFix(false);
  // The old answer must be cleared, or StepUntil would return at once with the result of the
  // previous copy.
  result.reset();
  Host()->StartCoroutine(Common::StartCopyInitialFile("ResourcesManifest.cfg", "game001", [&](bool ok) { result = ok; }));
  ASSERT_TRUE(StepUntil([&] { return result.has_value(); }));
  EXPECT_TRUE(*result);
  EXPECT_TRUE(LogOf(Engine::LogLevel::Error).empty());

  // A refused name copies nothing.
  SetHotFix(true);
  result.reset();
  Host()->StartCoroutine(Common::StartCopyInitialFile("../../prefs.sqlite", "game001", [&](bool ok) { result = ok; }));
  ASSERT_TRUE(StepUntil([&] { return result.has_value(); }));
  // The callback still comes, with false, so a caller waiting for it is not left hanging when the
  // name is refused.
  EXPECT_FALSE(*result);
  EXPECT_TRUE(HasError("ContentPath.Join: refused name"));
}

TEST_F(FileHelperTest, WritesCreateTheFolderAndStayInsideTheContentFolder) {
  const std::string path = InstalledFile("game001/new/file.bin");
  const std::vector<uint8_t> bytes = {1, 2, 3, 4};
  // The length argument decides how much is written: 2 of the 4 bytes. The folder game001/new does
  // not have to exist beforehand.
  ASSERT_TRUE(FileHelper::WriteBytesToFile(path, bytes, 2));
  EXPECT_EQ(ReadFile(path), std::string("\x01\x02", 2));
  ASSERT_TRUE(FileHelper::WriteBytesToFile(path, {}, 5));  // absent bytes: an empty file
  EXPECT_EQ(ReadFile(path), "");
  // A length of 0 still creates the file, so an empty write can be told from a failed one.
  ASSERT_TRUE(FileHelper::WriteBytesToFile(path, bytes, 0));
  EXPECT_TRUE(fs::exists(path));
  // One byte more than the vector holds is refused instead of being read past its end. The empty
  // vector above is the exception: there the length is ignored.
  EXPECT_FALSE(FileHelper::WriteBytesToFile(path, bytes, 5));
  EXPECT_TRUE(HasError("length 5 exceeds the 4 bytes"));
  ASSERT_TRUE(FileHelper::WriteTextToFile(path, "héllo"));
  EXPECT_EQ(ReadFile(path), "héllo");

  // Unlike WriteBytesToFile, this call does not create the parent folder. The next one succeeds
  // because game001 was made by the writes above.
  EXPECT_FALSE(FileHelper::CreateAssetbundleFile(InstalledFile("nofolder/x"), bytes, 4));
  EXPECT_FALSE(fs::exists(InstalledFile("nofolder")));
  EXPECT_TRUE(FileHelper::CreateAssetbundleFile(InstalledFile("game001/x"), bytes, 4));

  // The third path begins with the content folder's own text and leaves it through "..", so it is
  // caught only once the path is resolved.
  for (const fs::path& outside : {mDataDir / "files" / "x.bin", mDataDir / "prefs.sqlite", Installed() / ".." / "y"}) {
    ClearLog();
    EXPECT_FALSE(FileHelper::WriteBytesToFile(outside.string(), bytes, 4));
    EXPECT_TRUE(HasError("refused: outside the content folder"));
    EXPECT_FALSE(fs::exists(outside));
  }
  EXPECT_TRUE(FileHelper::ConfirmDirectory(InstalledFile("game002/sub")));
  EXPECT_TRUE(fs::is_directory(InstalledFile("game002/sub")));
  // Confirming the content folder itself is allowed, as it is not outside itself.
  EXPECT_TRUE(FileHelper::ConfirmDirectory(Installed().string()));
  EXPECT_FALSE(FileHelper::ConfirmDirectory((mDataDir / "other").string()));
  EXPECT_FALSE(fs::exists(mDataDir / "other"));
  EXPECT_TRUE(NoTemporaries(Installed()));
}

TEST_F(FileHelperTest, PathTexts) {
  // The text is cut at its last dot, wherever that stands: "Assets/a.tar.gz" loses only ".gz", and
  // text without a dot comes back whole.
  const std::pair<const char*, const char*> stems[] = {
      {"Assets/MainApp/a.prefab", "Assets/MainApp/a"},
      {"Assets/Main.App/readme", "Assets/Main"},  // a dot in a folder name counts
      {"Assets/a.tar.gz", "Assets/a.tar"},
      {"noext", "noext"},
      {"", ""},
  };
  for (const auto& [in, out] : stems) EXPECT_EQ(FileHelper::GetPathWithoutExtension(in), out) << in;

  struct Relative {
    const char *root, *path, *expected;
  };
  // Backslashes become slashes before the root is searched for, so the first row matches. What
  // follows the root loses its leading slash, which is why a root with or without a trailing slash
  // gives the same answer. A path that does not hold the root comes back whole, with its slashes
  // turned.
  const Relative relatives[] = {
      {"Assets/Resources/", "Assets\\Resources\\Prefabs\\Tree", "Prefabs/Tree"},
      {"Assets/Resources", "Assets/Resources/Prefabs/Tree", "Prefabs/Tree"},
      {"Assets/Resources/", "Other\\Place\\x", "Other/Place/x"},
      {"Assets/Resources/", "Assets/Resources/", ""},
      {"/r", "/r/a/r/b", "b"},  // after the last occurrence
      {"", "a\\b", "a/b"},
  };
  for (const Relative& r : relatives)
    EXPECT_EQ(FileHelper::AbsoluteToRelativePath(r.root, r.path), r.expected) << r.root << " " << r.path;
}

TEST_F(FileHelperTest, IgnoreRules) {
  const std::vector<std::string> extensions = {".meta", ".DS_Store"};
  const std::vector<std::string> folders = {".git", "Temp"};
  EXPECT_TRUE(FileHelper::IsIgnoreFile("a/b.meta", &extensions));
  EXPECT_FALSE(FileHelper::IsIgnoreFile("a/b.META", &extensions));  // exact comparison
  // The extension runs from the last dot, so a name that starts with its only dot is all
  // extension. std::filesystem would report none for it.
  EXPECT_TRUE(FileHelper::IsIgnoreFile("x/.DS_Store", &extensions));
  // Only the end of the path counts; a matching folder name further up does not.
  EXPECT_FALSE(FileHelper::IsIgnoreFile("a.meta/b", &extensions));
  EXPECT_FALSE(FileHelper::IsIgnoreFile("a/b.meta", nullptr));
  EXPECT_TRUE(FileHelper::IsIgnoreFolder("/p/q/.git", &folders));
  // A trailing slash is ignored when the last folder name is taken, and in the next line Temp is
  // not the last one.
  EXPECT_TRUE(FileHelper::IsIgnoreFolder("/p/q/Temp/", &folders));
  EXPECT_FALSE(FileHelper::IsIgnoreFolder("/p/Temp/q", &folders));
  EXPECT_FALSE(FileHelper::IsIgnoreFolder("/p/q/.git", nullptr));
}

TEST_F(FileHelperTest, CopyFileRefusesToOverwriteUnlessAsked) {
  const std::string src = ShippedFile("s.txt", "one");
  const std::string dest = InstalledFile("game001/d.txt");
  EXPECT_FALSE(FileHelper::CopyFile(src + "x", dest, true));
  // Overwriting is off, yet this succeeds because the failed call before it created no
  // destination.
  EXPECT_TRUE(FileHelper::CopyFile(src, dest, false));
  WriteFile(src, "two");
  EXPECT_FALSE(FileHelper::CopyFile(src, dest, false));
  EXPECT_TRUE(HasError("exists and is not to be overwritten"));
  EXPECT_EQ(ReadFile(dest), "one");
  EXPECT_TRUE(FileHelper::CopyFile(src, dest, true));
  EXPECT_EQ(ReadFile(dest), "two");
  // Asking to overwrite does not lift the rule that the destination lies in the content folder.
  EXPECT_FALSE(FileHelper::CopyFile(src, (mRoot / "out.txt").string(), true));
}

TEST_F(FileHelperTest, CopyDirectoryAllChildrenHonoursItsRules) {
  const fs::path src = Shipped() / "tree";
  WriteFile(src / "a.txt", "a");
  WriteFile(src / "b.meta", "b");
  WriteFile(src / "sub" / "c.txt", "c");
  WriteFile(src / "Temp" / "t.txt", "t");
  const fs::path dest = Installed() / "copy";
  // This file is there beforehand so that the covering flag has something to decide about.
  WriteFile(dest / "a.txt", "old");
  const std::vector<std::string> extensions = {".meta"}, folders = {"Temp"};
  std::vector<std::string> notified;
  auto notify = [&](const std::string& target) { notified.push_back(target); };

  // Skipping files is not a failure: the answer is true although a.txt, b.meta and Temp are all
  // passed over.
  EXPECT_TRUE(FileHelper::CopyDirectoryAllChildren(src.string(), dest.string(), &extensions, &folders, false, notify));
  EXPECT_EQ(ReadFile(dest / "a.txt"), "old");  // not covered
  EXPECT_FALSE(fs::exists(dest / "b.meta"));
  EXPECT_EQ(ReadFile(dest / "sub" / "c.txt"), "c");
  EXPECT_FALSE(fs::exists(dest / "Temp"));
  // Only files really copied are notified, so the kept a.txt is missing from the list.
  EXPECT_EQ(notified, std::vector<std::string>{(dest / "sub").string() + "/c.txt"});

  // Null lists filter nothing, an empty callback is accepted, and the trailing slash on the
  // destination makes no difference. With covering on, a.txt is now replaced.
  EXPECT_TRUE(FileHelper::CopyDirectoryAllChildren(src.string(), dest.string() + "/", nullptr, nullptr, true, {}));
  EXPECT_EQ(ReadFile(dest / "a.txt"), "a");
  EXPECT_EQ(ReadFile(dest / "Temp" / "t.txt"), "t");

  // Into itself, or out of the content folder: refused before anything is copied.
  EXPECT_FALSE(FileHelper::CopyDirectoryAllChildren(dest.string(), (dest / "inner").string(), nullptr, nullptr, true, {}));
  // Copying a folder into itself would keep finding its own output, so not even the target folder
  // may appear.
  EXPECT_FALSE(fs::exists(dest / "inner"));
  EXPECT_FALSE(FileHelper::CopyDirectoryAllChildren(src.string(), (mRoot / "out").string(), nullptr, nullptr, true, {}));
  EXPECT_FALSE(fs::exists(mRoot / "out"));
}

TEST_F(FileHelperTest, SizesAndCrc) {
  const fs::path folder = Installed() / "game001";
  WriteFile(folder / "a", std::string(2047, 'a'));  // 1 KB once truncated
  WriteFile(folder / "sub" / "b", std::string(3072, 'b'));
  // The sum is in whole kilobytes: 2047 + 3072 = 5119 bytes, which is just short of 5 KB and
  // answers 4. GetFileSize below answers in bytes.
  EXPECT_EQ(FileHelper::GetAllFileSize(folder.string()), 4);
  EXPECT_EQ(FileHelper::GetAllFileSize((folder / "none").string()), 0);
  EXPECT_EQ(FileHelper::GetFileSize((folder / "a").string()), 2047);
  EXPECT_EQ(FileHelper::GetFileSize((folder / "none").string()), 0);
  const std::string data = "The quick brown fox";
  WriteFile(folder / "c", data);
  // The expected value comes from zlib's crc32 started at 0, so the helper must yield the standard
  // CRC-32 of the whole file.
  EXPECT_EQ(FileHelper::GetFileCrc((folder / "c").string()),
            crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  // A missing file answers 0, which is also the CRC-32 of no bytes, so 0 alone does not show that
  // a file exists.
  EXPECT_EQ(FileHelper::GetFileCrc((folder / "none").string()), 0u);
}

TEST_F(FileHelperTest, DeletesStayInsideTheContentFolder) {
  const fs::path folder = Installed() / "game001";
  WriteFile(folder / "a.cfg", "a");
  WriteFile(folder / "b.cfg", "b");
  WriteFile(mDataDir / "files" / "keep.txt", "k");
  EXPECT_TRUE(FileHelper::DeleteFile(folder.string() + "/", "a.cfg"));
  EXPECT_FALSE(fs::exists(folder / "a.cfg"));
  // The file is gone by now, and deleting a missing file answers false.
  EXPECT_FALSE(FileHelper::DeleteFile(folder.string() + "/", "a.cfg"));
  // From game001 this climbs to files/keep.txt, which does exist, so the false answer comes from
  // the refusal and not from a missing file.
  EXPECT_FALSE(FileHelper::DeleteFile(folder.string() + "/", "../../keep.txt"));
  EXPECT_FALSE(FileHelper::DeleteFile((mDataDir / "files").string() + "/", "keep.txt"));
  EXPECT_TRUE(fs::exists(mDataDir / "files" / "keep.txt"));

  // DeleteFiles is given the folder without the trailing slash that the DeleteFile calls pass, and
  // is held to the same limits.
  EXPECT_TRUE(FileHelper::DeleteFiles(folder.string(), "b.cfg"));
  EXPECT_FALSE(fs::exists(folder / "b.cfg"));
  EXPECT_FALSE(FileHelper::DeleteFiles(folder.string(), "b.cfg"));
  EXPECT_FALSE(FileHelper::DeleteFiles(folder.string(), "../../keep.txt"));
  EXPECT_FALSE(FileHelper::DeleteFiles((mDataDir / "files").string(), "keep.txt"));
  EXPECT_TRUE(fs::exists(mDataDir / "files" / "keep.txt"));
}

TEST_F(FileHelperTest, DeleteAllChildSkipsFilteredEntries) {
  const fs::path folder = Installed() / "game001";
  WriteFile(folder / "a", "a");
  WriteFile(folder / ".hidden", "h");
  WriteFile(folder / "sub" / "deep" / "x", "x");
  // The link points to a folder that contains the one being emptied. Following it while deleting
  // would take the whole data folder along.
  fs::create_directory_symlink(mDataDir, folder / "link");
  EXPECT_EQ(FileHelper::GetAttributes((folder / "a").string()), FileHelper::Normal);
  EXPECT_EQ(FileHelper::GetAttributes((folder / ".hidden").string()), FileHelper::Hidden);
  EXPECT_EQ(FileHelper::GetAttributes((folder / "sub").string()), FileHelper::Directory);
  // A link to a folder carries both flags, so code that walks folders can recognise it before
  // descending.
  EXPECT_EQ(FileHelper::GetAttributes((folder / "link").string()), FileHelper::Directory | FileHelper::ReparsePoint);

  // The second argument names attributes to spare: hidden entries stay, while files, whole
  // subfolders and links go.
  FileHelper::DeleteAllChild(folder.string(), FileHelper::Hidden);
  EXPECT_TRUE(fs::exists(folder / ".hidden"));
  EXPECT_FALSE(fs::exists(folder / "a"));
  EXPECT_FALSE(fs::exists(folder / "sub"));
  // symlink_status looks at the link itself, where a plain exists would follow it to its target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "link")));
  EXPECT_TRUE(fs::exists(mDataDir / "files"));  // the link went, not what it named
  // With no attribute spared the hidden file goes too, but the folder itself remains.
  FileHelper::DeleteAllChild(folder.string(), 0);
  EXPECT_TRUE(fs::is_empty(folder));

  WriteFile(mDataDir / "cache" / "c", "c");
  // Nothing is returned, so the surviving file and the log are what show the refusal.
  FileHelper::DeleteAllChild((mDataDir / "cache").string(), 0);
  EXPECT_TRUE(fs::exists(mDataDir / "cache" / "c"));
  EXPECT_TRUE(HasError("FileHelper.DeleteAllChild refused"));
}

TEST_F(FileHelperTest, LoadAssetbundleFromLocalInstantiatesTheFirstTemplate) {
  const fs::path src = mRoot / "src";
  WriteFile(src / "Assets/MainApp/Prefabs/GameLaunch.prefab", R"({"name": "GameLaunch", "components": []})");
  WriteFile(src / "pack.json", R"({"game": "mainapp", "packages": [{"name": "mainapp/launch",
    "assets": ["Assets/MainApp/Prefabs"]}]})");
  const fs::path out = Shipped() / "mainapp";
  ASSERT_TRUE(Arbo::PackContent(src.string(), out.string()));
  bool done = false;
  // The lambda captures nothing and takes its data as parameters, because the lambda object is
  // gone after this statement while the routine is still suspended. Parameters live on in the
  // coroutine's frame; captures would dangle. The flag is a reference to a local, which the wait
  // below keeps in scope.
  Host()->StartCoroutine([](std::string folder, bool& flag) -> Engine::Routine {
    co_await FileHelper::LoadAssetbundleFromLocal(folder, "mainapp/launch");
    flag = true;
  }(out.string(), done));
  ASSERT_TRUE(StepUntil([&] { return done; }));
  // The "(Clone)" suffix marks an instance, so this finds what was instantiated and not the
  // template from the package.
  EXPECT_NE(Engine::GameObject::Find("GameLaunch(Clone)"), nullptr);
  // The package is unloaded again once its template has been instantiated.
  EXPECT_TRUE(Engine::AssetBundle::GetAllLoadedAssetBundles().empty());

  done = false;
  Host()->StartCoroutine([](std::string folder, bool& flag) -> Engine::Routine {
    // A package that does not exist must end the routine with a logged error, or the wait on the
    // flag would run out.
    co_await FileHelper::LoadAssetbundleFromLocal(folder, "mainapp/none");
    flag = true;
  }(out.string(), done));
  ASSERT_TRUE(StepUntil([&] { return done; }));
  EXPECT_TRUE(HasError("FileHelper.LoadAssetbundleFromLocal"));
}

TEST_F(FileHelperTest, MainManifestLoadsFromItsPackage) {
  const fs::path src = mRoot / "src";
  WriteFile(src / "Assets/Game/Game001/a.txt", "a");
  WriteFile(src / "Assets/Game/Game001/b.txt", "b");
  WriteFile(src / "pack.json", R"({"game": "Game001", "packages": [
    {"name": "game001/a", "assets": ["Assets/Game/Game001/a.txt"], "dependencies": ["game001/b"]},
    {"name": "game001/b", "assets": ["Assets/Game/Game001/b.txt"]}]})");
  // Packing straight into the installed game folder puts the main manifest package, named
  // AssetBundle, where Common looks for it.
  ASSERT_TRUE(Arbo::PackContent(src.string(), (Installed() / "game001").string()));
  auto manifest = Common::LoadMainManifest("GAME001");
  ASSERT_NE(manifest, nullptr);
  // The expected lists fix the order of the package names and show that the dependency declared in
  // pack.json survives packing.
  EXPECT_EQ(manifest->GetAllAssetBundles(), (std::vector<std::string>{"game001/a", "game001/b"}));
  EXPECT_EQ(manifest->GetDirectDependencies("game001/a"), std::vector<std::string>{"game001/b"});
  // The package it came in is unloaded, so it loads again.
  EXPECT_NE(Common::LoadMainManifestByPath(Common::GetFileFullName("AssetBundle", "game001")), nullptr);
  // Loading by path accepts backslashes as separators, even mixed with the slashes of the
  // installed folder.
  const std::string backslashed = Installed().string() + "\\game001\\AssetBundle";
  EXPECT_NE(Common::LoadMainManifestByPath(backslashed), nullptr);

  // A game that was never installed gives null, and the message names the full path that was
  // tried.
  EXPECT_EQ(Common::LoadMainManifest("game002"), nullptr);
  EXPECT_TRUE(HasError("No file exist: " + Installed().string() + "/game002/AssetBundle"));
  // A game name that the path rules refuse gives null as well.
  EXPECT_EQ(Common::LoadMainManifest("../x"), nullptr);
  EXPECT_TRUE(HasError("No file exist: "));
}

}  // namespace
}  // namespace ContentTest
