/*
 * Checks packing and unpacking of zip archives by ZipHelper against independent tools. Archives it
 * packs are read back with unzip and zipinfo; those it unpacks come from the zip tool or from
 * MakeArchive, which can also write names no ordinary packer would. Files live under the fixture's
 * mRoot, and Tree and ToolList give sorted listings, so that one comparison shows both what was
 * written and what was not. The failure tests pair a false result with the log text and the state
 * left on disk.
 */
#include "framework/files/ZipHelper.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <sstream>

#include "tests/framework/ExternalTools.h"
#include "tests/support/TestEngine.h"

using namespace ArboTest;
namespace fs = std::filesystem;

namespace {

// For a folder entry the content is ignored. The order of a list is the order in the archive,
// which matters where a test puts a good entry before a bad one.
struct Item {
  std::string name, content;  // a name ending in '/' is a folder entry
};

class ZipHelperTest : public TestEngine {
 protected:
  fs::path Put(const fs::path& relative, const std::string& content) {
    auto path = mRoot / relative;
    WriteFile(path, content);
    return path;
  }
  // Writes the entries as they stand, names unchecked, with libzip.
  fs::path MakeArchive(const std::string& name, const std::vector<Item>& items, int method = ZIP_CM_DEFLATE) {
    auto path = mRoot / name;
    int err = 0;
    // Truncating lets a loop reuse one archive name without keeping entries of the round before.
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    EXPECT_NE(z, nullptr);
    for (const auto& item : items) {
      // The empty name is one of the tested cases, and back() on an empty string is undefined.
      if (!item.name.empty() && item.name.back() == '/') {
        EXPECT_GE(zip_dir_add(z, item.name.c_str(), ZIP_FL_ENC_RAW), 0);
        continue;
      }
      // The last 0 leaves the buffer with the caller. libzip reads it only in zip_close, so the
      // items must live until then.
      zip_source_t* src = zip_source_buffer(z, item.content.data(), item.content.size(), 0);
      zip_int64_t i = zip_file_add(z, item.name.c_str(), src, ZIP_FL_ENC_RAW);
      EXPECT_GE(i, 0) << item.name;
      zip_set_file_compression(z, static_cast<zip_uint64_t>(i), method, 0);
    }
    // Compression and writing happen here; before this call succeeds there is no finished archive
    // at the path.
    EXPECT_EQ(zip_close(z), 0);
    return path;
  }
  // The names are sorted, so a test that cares about the order in the archive must ask unzip
  // itself.
  std::vector<std::string> ToolList(const fs::path& archive) {
    ToolRun run = RunTool("unzip -Z1 " + Quote(archive));
    EXPECT_EQ(run.status, 0);
    std::vector<std::string> names;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) names.push_back(line);
    std::sort(names.begin(), names.end());
    return names;
  }
  // Every path below the folder, relative, sorted (folders end in '/').
  static std::vector<std::string> Tree(const fs::path& folder) {
    std::vector<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(folder)) {
      std::string rel = fs::relative(e.path(), folder).string();
      // is_directory follows links, so a link to a folder is singled out and listed without the
      // slash. The iterator does not descend into it.
      out.push_back(e.is_directory() && !e.is_symlink() ? rel + "/" : rel);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  // Covers nested folders, well and badly compressible content, an empty file and folders without
  // files.
  void MakeSourceTree() {
    Put("src/a.txt", "alpha");
    Put("src/sub/b.txt", WordText(50000, 1));
    Put("src/sub/deep/c.bin", RandomBytes(70000, 2));
    Put("src/zero.txt", "");
    fs::create_directories(mRoot / "src/empty/inner");
  }
};

}  // namespace

TEST_F(ZipHelperTest, PackedArchivesOpenWithUnzip) {
  MakeSourceTree();
  // The file's own date must not be used.
  fs::last_write_time(mRoot / "src/a.txt", fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
  // The root with and without its trailing slash must give the same archive; the second round also
  // overwrites the first round's file.
  for (std::string root : {(mRoot / "src").string(), (mRoot / "src").string() + "/"}) {
    SCOPED_TRACE(root);
    auto archive = mRoot / "out.zip";
    ASSERT_TRUE(ZipHelper::CreateZip(root, archive.string()));
    // rootPath ends in exactly one slash either way, which keeps the entry names relative, "a.txt"
    // and not "/a.txt".
    EXPECT_EQ(ZipHelper::rootPath, (mRoot / "src").string() + "/");
    // Only files become entries: "empty/inner" leaves no trace, while the empty file does.
    EXPECT_EQ(ToolList(archive), (std::vector<std::string>{"a.txt", "sub/b.txt", "sub/deep/c.bin", "zero.txt"}));
    EXPECT_EQ(RunTool("unzip -tq " + Quote(archive)).status, 0);
    // Without this, unzip would meet the files of the first round and ask whether to replace them.
    fs::remove_all(mRoot / "unzipped");
    ASSERT_EQ(RunTool("unzip -q " + Quote(archive) + " -d " + Quote(mRoot / "unzipped")).status, 0);
    for (const char* f : {"a.txt", "sub/b.txt", "sub/deep/c.bin", "zero.txt"})
      EXPECT_EQ(ReadFile(mRoot / "unzipped" / f), ReadFile(mRoot / "src" / f)) << f;
    // Deflated, dated today.
    ToolRun info = RunTool("zipinfo -T " + Quote(archive) + " a.txt");
    char today[16];
    std::time_t now = std::time(nullptr);
    std::strftime(today, sizeof today, "%Y%m%d", std::localtime(&now));
    // a.txt was dated 400 days back, so today's date can only come from the packing.
    EXPECT_NE(info.output.find(today), std::string::npos) << info.output;
    EXPECT_NE(info.output.find(" def"), std::string::npos) << info.output;
  }
  // Ours unpack ours too.
  ASSERT_TRUE(ZipHelper::UnzipFile((mRoot / "out.zip").string(), (mRoot / "again/").string()));
  EXPECT_EQ(Tree(mRoot / "again"),
            (std::vector<std::string>{"a.txt", "sub/", "sub/b.txt", "sub/deep/", "sub/deep/c.bin", "zero.txt"}));
}

TEST_F(ZipHelperTest, AnEmptyFolderPacksToAnEmptyArchive) {
  fs::create_directories(mRoot / "src/only/folders");
  auto archive = mRoot / "empty.zip";
  ASSERT_TRUE(ZipHelper::CreateZip((mRoot / "src").string(), archive.string()));
  // 22 bytes is the end record of a zip alone, with no entries before it.
  EXPECT_EQ(fs::file_size(archive), 22u);
  EXPECT_EQ(RunTool("unzip -Z1 " + Quote(archive)).output, "Empty zipfile.\n");
  EXPECT_TRUE(ZipHelper::UnzipFile(archive.string(), (mRoot / "dest/").string()));
  // Tree throws on a missing folder, so this also shows that the destination was created.
  EXPECT_TRUE(Tree(mRoot / "dest").empty());
}

TEST_F(ZipHelperTest, ArchivesMadeByZipUnpack) {
  Put("tree/sub/b.txt", "bee");
  Put("tree/sub/deep/c.txt", "sea");
  Put("tree/top.txt", "top");
  Put("tree/none.txt", "");
  fs::create_directories(mRoot / "tree/emptydir");
  // zip lists folder entries, the first one before any file.
  ASSERT_EQ(RunTool("cd " + Quote(mRoot / "tree") + " && zip -q -r -9 ../made.zip sub top.txt none.txt emptydir").status, 0);
  // The sorted list proves that the empty folder has an entry; the unsorted one below proves that
  // a folder entry comes first of all.
  ASSERT_EQ(ToolList(mRoot / "made.zip").front(), "emptydir/");
  ToolRun order = RunTool("unzip -Z1 " + Quote(mRoot / "made.zip") + " | head -n 1");
  ASSERT_EQ(order.output, "sub/\n");
  // Without the trailing separator the folder itself is still the destination.
  ASSERT_TRUE(ZipHelper::UnzipFile((mRoot / "made.zip").string(), (mRoot / "dest").string()));
  EXPECT_EQ(Tree(mRoot / "dest"), (std::vector<std::string>{"emptydir/", "none.txt", "sub/", "sub/b.txt", "sub/deep/",
                                                            "sub/deep/c.txt", "top.txt"}));
  EXPECT_EQ(ReadFile(mRoot / "dest/sub/deep/c.txt"), "sea");
  EXPECT_EQ(fs::file_size(mRoot / "dest/none.txt"), 0u);
}

TEST_F(ZipHelperTest, UnpackingOverwritesSameNamesAndLeavesOthers) {
  auto archive = MakeArchive("a.zip", {{"keep/one.txt", "new one"}, {"two.txt", "new two"}});
  // The old text is longer than the new, so a file overwritten without being cut would show a
  // leftover tail.
  Put("dest/keep/one.txt", "old one, longer than the new");
  Put("dest/other.txt", "untouched");
  ASSERT_TRUE(ZipHelper::UnzipFile(archive.string(), (mRoot / "dest/").string()));
  EXPECT_EQ(ReadFile(mRoot / "dest/keep/one.txt"), "new one");
  EXPECT_EQ(ReadFile(mRoot / "dest/two.txt"), "new two");
  EXPECT_EQ(ReadFile(mRoot / "dest/other.txt"), "untouched");
}

TEST_F(ZipHelperTest, EntriesLandingOutsideFailBeforeAnythingIsWritten) {
  // Climbs, absolute paths, drive letters, backslash forms, a climbing folder and an empty name.
  // Backslashes and drive letters are refused even where the system takes them as plain
  // characters. In "a/../../evil.txt" the depth goes 1, 0, -1, and below zero is outside.
  const char* names[] = {"../evil.txt", "a/../../evil.txt", "/evil.txt", "//evil.txt", "C:/evil.txt",
                         "c:evil.txt",  "..\\evil.txt",     "a\\..\\..\\evil.txt", "../",  ""};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    ClearLog();
    // The good entries stand first, so an unpacker that checked names only as it wrote would leave
    // good.txt behind.
    auto archive = MakeArchive("evil.zip", {{"good.txt", "good"}, {"sub/", ""}, {name, "evil"}});
    auto dest = mRoot / "box/dest";
    fs::remove_all(mRoot / "box");
    EXPECT_FALSE(ZipHelper::UnzipFile(archive.string(), dest.string() + "/"));
    EXPECT_TRUE(LogContains("ZipHelper.UnzipFile: entry \"" + std::string(name) + "\" lies outside"));
    // Listing the parent of the destination would reveal a file that climbed one level. The
    // destination itself exists, but empty.
    EXPECT_EQ(Tree(mRoot / "box"), (std::vector<std::string>{"dest/"}));
    EXPECT_FALSE(fs::exists("/evil.txt"));
  }
  // A climb that stays inside is fine.
  auto archive = MakeArchive("fine.zip", {{"a/../b.txt", "b"}, {"./c/./d.txt", "d"}});
  ASSERT_TRUE(ZipHelper::UnzipFile(archive.string(), (mRoot / "fine/").string()));
  // Names are resolved before folders are made: "a/../b.txt" creates no folder a.
  EXPECT_EQ(Tree(mRoot / "fine"), (std::vector<std::string>{"b.txt", "c/", "c/d.txt"}));
}

TEST_F(ZipHelperTest, LinksInTheDestinationCannotLeadOutside) {
  Put("outside/secret.txt", "secret");
  Put("dest/real/inner.txt", "inner");
  fs::create_directory_symlink(mRoot / "outside", mRoot / "dest/linkdir");
  fs::create_symlink(mRoot / "outside/secret.txt", mRoot / "dest/linkfile.txt");
  fs::create_symlink(mRoot / "dest/real/inner.txt", mRoot / "dest/alias.txt");
  struct Case {
    // The third name resolves to linkdir/x/y.txt, so the link has to be found on the resolved
    // path, not just on the first part of the name.
    std::string entry;
  } cases[] = {{"linkdir/evil.txt"}, {"linkfile.txt"}, {"real/../linkdir/x/y.txt"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    auto archive = MakeArchive("links.zip", {{"first.txt", "1"}, {c.entry, "evil"}});
    EXPECT_FALSE(ZipHelper::UnzipFile(archive.string(), (mRoot / "dest/").string()));
    EXPECT_TRUE(LogContains("through a link"));
    // first.txt comes before the bad entry, so its absence shows that links are checked for all
    // entries before any writing.
    EXPECT_FALSE(fs::exists(mRoot / "dest/first.txt"));
    EXPECT_EQ(Tree(mRoot / "outside"), (std::vector<std::string>{"secret.txt"}));
    EXPECT_EQ(ReadFile(mRoot / "outside/secret.txt"), "secret");
  }
  // A link that stays inside is replaced by a regular file, not written through.
  auto archive = MakeArchive("alias.zip", {{"alias.txt", "replaced"}});
  ASSERT_TRUE(ZipHelper::UnzipFile(archive.string(), (mRoot / "dest/").string()));
  EXPECT_FALSE(fs::is_symlink(mRoot / "dest/alias.txt"));
  EXPECT_EQ(ReadFile(mRoot / "dest/alias.txt"), "replaced");
  // The link's old target keeps its text, which proves the write did not follow the link.
  EXPECT_EQ(ReadFile(mRoot / "dest/real/inner.txt"), "inner");
}

TEST_F(ZipHelperTest, LinkEntriesBecomeRegularFiles) {
  Put("tree/target.txt", "target");
  fs::create_symlink("/etc/passwd", mRoot / "tree/lnk");
  // With -y, zip stores the link itself, its target path being the entry's content.
  ASSERT_EQ(RunTool("cd " + Quote(mRoot / "tree") + " && zip -q -y ../links.zip lnk target.txt").status, 0);
  ASSERT_TRUE(ZipHelper::UnzipFile((mRoot / "links.zip").string(), (mRoot / "dest/").string()));
  // symlink_status does not follow links, so a link left here would fail the check.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(mRoot / "dest/lnk")));
  EXPECT_EQ(ReadFile(mRoot / "dest/lnk"), "/etc/passwd");
}

TEST_F(ZipHelperTest, TheTotalUnpackedSizeIsBounded) {
  auto archive = MakeArchive("big.zip", {{"a.bin", std::string(600, 'a')}, {"b.bin", std::string(400, 'b')}});
  // The limit is on the sum and is inclusive: 600 + 400 = 1000 fails at 999 and passes at 1000,
  // though neither entry alone exceeds 999. The refusal comes before the first file is written.
  EXPECT_FALSE(ZipHelper::UnzipFile(archive.string(), (mRoot / "dest/").string(), 999));
  EXPECT_TRUE(LogContains("unpacks to 1000 bytes, more than the 999 allowed"));
  EXPECT_TRUE(Tree(mRoot / "dest").empty());
  EXPECT_TRUE(ZipHelper::UnzipFile(archive.string(), (mRoot / "dest/").string(), 1000));
  EXPECT_EQ(Tree(mRoot / "dest"), (std::vector<std::string>{"a.bin", "b.bin"}));
}

TEST_F(ZipHelperTest, DamagedArchivesFail) {
  // A stored entry whose bytes no longer match their CRC: earlier files stay,
  // the damaged one is not left half-written.
  const std::string second = "SECOND-ENTRY-CONTENT-" + std::string(5000, 's');
  // Stored, not deflated, so the content can be found in the archive's bytes and changed there.
  auto archive = MakeArchive("stored.zip", {{"first.txt", "first"}, {"second.txt", second}}, ZIP_CM_STORE);
  std::string bytes = ReadFile(archive);
  auto at = bytes.find("SECOND-ENTRY");
  ASSERT_NE(at, std::string::npos);
  // Offset 100 lies past the 21 leading characters, in the run of 's'. The size stays the same, so
  // only the checksum can tell.
  bytes[at + 100] ^= 0x55;
  auto damaged = Put("damaged.zip", bytes);
  EXPECT_FALSE(ZipHelper::UnzipFile(damaged.string(), (mRoot / "dest/").string()));
  // The log shows the resolved path, so the root is made canonical in case it is reached through a
  // link.
  EXPECT_TRUE(LogContains("entry " + (fs::canonical(mRoot) / "dest/second.txt").string() + " is damaged"));
  EXPECT_EQ(Tree(mRoot / "dest"), (std::vector<std::string>{"first.txt"}));

  // The third archive is cut to 200 bytes and so loses the directory at its end, without which a
  // zip cannot be opened.
  struct Case {
    const char* name;
    std::string path;
  } cases[] = {
      {"missing", (mRoot / "missing.zip").string()},
      {"not a zip", Put("text.zip", "just some text, not an archive").string()},
      {"cut short", Put("cut.zip", ReadFile(archive).substr(0, 200)).string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the log keeps a message of an earlier case from passing for this one.
    ClearLog();
    EXPECT_FALSE(ZipHelper::UnzipFile(c.path, (mRoot / "dest2/").string()));
    EXPECT_TRUE(LogContains("ZipHelper.UnzipFile: cannot open " + c.path));
  }
}

TEST_F(ZipHelperTest, AFailedPackingLeavesNoBrokenArchive) {
  MakeSourceTree();
  // A link to nothing cannot be read, which makes the packing fail in the middle of a tree that is
  // otherwise fine.
  fs::create_symlink(mRoot / "nowhere", mRoot / "src/sub/dangling");
  auto archive = Put("old.zip", "the earlier archive");
  EXPECT_FALSE(ZipHelper::CreateZip((mRoot / "src").string(), archive.string()));
  EXPECT_TRUE(LogContains("ZipHelper.CreateZip: cannot pack " + (mRoot / "src/sub/dangling").string()));
  // An archive already at the destination is replaced only when packing succeeds.
  EXPECT_EQ(ReadFile(archive), "the earlier archive");
  EXPECT_FALSE(ZipHelper::CreateZip((mRoot / "src").string(), (mRoot / "new.zip").string()));
  EXPECT_FALSE(fs::exists(mRoot / "new.zip"));

  // The last case packs a tree without files into a folder that does not exist, so its failure can
  // only come from the destination.
  struct Case {
    const char* name;
    std::string source, destination;
    const char* log;
  } cases[] = {
      {"empty source", "", (mRoot / "x.zip").string(), "ZipHelper.CreateZip: no folder"},
      {"missing source", (mRoot / "nope").string(), (mRoot / "x.zip").string(), "ZipHelper.CreateZip: no folder"},
      {"file as source", (mRoot / "src/a.txt").string(), (mRoot / "x.zip").string(), "no folder"},
      {"unwritable destination", (mRoot / "src/empty").string(), (mRoot / "no/folder/x.zip").string(), "cannot"},
  };
  // With the link gone, the tree can be packed again for the final check.
  fs::remove(mRoot / "src/sub/dangling");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(ZipHelper::CreateZip(c.source, c.destination));
    EXPECT_TRUE(LogContains(c.log));
    EXPECT_FALSE(fs::exists(c.destination));
  }
  // The same destination works once the tree is sound.
  EXPECT_TRUE(ZipHelper::CreateZip((mRoot / "src").string(), archive.string()));
  // The four files are in, and the old content, which was not even a zip, has been replaced and
  // not added to.
  EXPECT_EQ(ToolList(archive).size(), 4u);
}
