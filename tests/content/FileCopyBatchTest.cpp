#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "content/packages/FileCopyBatch.h"
#include "engine/core/BackgroundJobs.h"
#include "engine/core/Format.h"
#include "tests/support/StepUntil.h"
#include "tests/support/TestEngine.h"

namespace fs = std::filesystem;

namespace {

class FileCopyBatchTest : public ArboTest::TestEngine {};

// Entries finish in any order on the workers; each answers for itself, a missing
// source fails alone and is logged once, and no temporary file stays behind.
TEST_F(FileCopyBatchTest, CopiesEveryEntryAndFailsOnlyTheMissingOne) {
  std::vector<FileCopyBatch::Entry> entries;
  for (int i = 0; i < 40; ++i) {
    const std::string n = Engine::Format::Int(i);
    if (i != 17) WriteFile(mRoot / "src" / n / "data.bin", std::string(1000 + i * 37, static_cast<char>('a' + i % 26)));
    entries.push_back({(mRoot / "src" / n / "data.bin").string(), (mRoot / "out" / n / "data.bin").string()});
  }
  FileCopyBatch batch(entries);
  ASSERT_EQ(batch.size(), 40u);
  for (size_t i = 0; i < batch.size(); ++i) {
    ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return batch.IsDone(i); }));
    EXPECT_EQ(batch.Succeeded(i), i != 17) << i;
    if (i != 17) {
      EXPECT_EQ(ReadFile(entries[i].dest), ReadFile(entries[i].src)) << i;
    }
    EXPECT_TRUE(NoTemporaries(fs::path(entries[i].dest).parent_path())) << i;
  }
  EXPECT_FALSE(fs::exists(entries[17].dest));
  EXPECT_FALSE(batch.Succeeded(17));
  EXPECT_EQ(LogCount("Not exist: " + entries[17].src + "\nurl:file://"), 1);
}

// A batch dropped while its workers run takes no further entries and leaves
// every file it did write whole.
TEST_F(FileCopyBatchTest, DroppedBatchLeavesOnlyWholeFiles) {
  std::vector<FileCopyBatch::Entry> entries;
  const std::string body(200 * 1024, 'x');
  for (int i = 0; i < 200; ++i) {
    const std::string n = Engine::Format::Int(i);
    WriteFile(mRoot / "src" / n, body);
    entries.push_back({(mRoot / "src" / n).string(), (mRoot / "out" / n).string()});
  }
  { FileCopyBatch batch(entries); }
  ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [] { return Engine::BackgroundJobs::Get().pending() == 0; }));
  for (const auto& e : entries) {
    if (fs::exists(e.dest)) {
      EXPECT_EQ(fs::file_size(e.dest), body.size());
    }
  }
  EXPECT_TRUE(NoTemporaries(mRoot / "out"));
}

}  // namespace
