/*
 * Tests that AtomicFile puts new content under a name in one step, by writing a temporary file and
 * renaming it. A write or copy either replaces the target completely or returns false with an
 * error text and leaves the target as it was. The tests also check that no temporary files are
 * left behind.
 */
#include "engine/storage/AtomicFile.h"

#include <fstream>
#include <sstream>

#include "tests/support/TestEngine.h"

namespace {

namespace fs = std::filesystem;
using Engine::AtomicFile;
using AtomicFileTest = ArboTest::TestEngine;

TEST_F(AtomicFileTest, AReaderOfTheOldFileKeepsSeeingItWhole) {
  const fs::path file = mRoot / "state.cfg";
  std::string error;
  ASSERT_TRUE(AtomicFile::Write(file.string(), "old state", error));
  std::ifstream reader(file, std::ios::binary);  // opened before the write
  ASSERT_TRUE(AtomicFile::Write(file.string(), "new state, longer", error));
  std::stringstream seen;
  seen << reader.rdbuf();
  // The open stream still refers to the old file's data, so it would show mixed content if the
  // write had reused that file.
  EXPECT_EQ(seen.str(), "old state");  // the new file took the name; the old one was not rewritten
  EXPECT_EQ(ReadFile(file), "new state, longer");
  EXPECT_TRUE(NoTemporaries(mRoot));
}

TEST_F(AtomicFileTest, FailuresLeaveTheTargetAndNoTemporaryBehind) {
  const fs::path folder = mRoot / "taken";
  WriteFile(folder / "inside", "x");  // a folder with files cannot be replaced by a file
  std::string error;
  EXPECT_FALSE(AtomicFile::Write(folder.string(), "bytes", error));
  EXPECT_NE(error.find("cannot rename"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(NoTemporaries(mRoot));

  error.clear();
  // The parent folder "no" does not exist, so this fails at creating the file, before any rename.
  EXPECT_FALSE(AtomicFile::Write((mRoot / "no" / "folder").string(), "bytes", error));
  EXPECT_NE(error.find("cannot create"), std::string::npos) << error;

  const fs::path target = mRoot / "copy.bin";
  WriteFile(target, "kept");
  EXPECT_FALSE(AtomicFile::Copy((mRoot / "none").string(), target.string(), error));
  EXPECT_FALSE(AtomicFile::Copy(folder.string(), target.string(), error));  // a folder is no file to copy
  EXPECT_EQ(ReadFile(target), "kept");
  EXPECT_TRUE(NoTemporaries(mRoot));
  // The content is 600004 bytes and replaces a 4-byte file, so a copy that stops early or keeps
  // the old length shows up in the comparison.
  const std::string big = ArboTest::TestEngine::ReadFile(target) + std::string(600000, 'z');
  WriteFile(mRoot / "big", big);
  ASSERT_TRUE(AtomicFile::Copy((mRoot / "big").string(), target.string(), error));
  EXPECT_EQ(ReadFile(target), big);
}

}  // namespace
