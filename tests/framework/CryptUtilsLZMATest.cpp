/*
 * Checks the synchronous LZMA file functions against the xz tool and against damaged input. Files
 * are written into the test folder, packed or unpacked by one side and read back by the other, so
 * that both the header layout and the stream are confirmed independently. The failure tests build
 * broken files by editing the bytes of a good one, and check the return value, the log text, and
 * that neither the earlier output nor the folder's contents changed. The helpers at the top supply
 * header bytes, folder listings and a memory reading for these checks.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "framework/files/CryptUtils.h"
#include "tests/framework/ExternalTools.h"
#include "tests/support/TestEngine.h"

using namespace ArboTest;
namespace fs = std::filesystem;

namespace {

class CryptUtilsLZMATest : public TestEngine {
 protected:
  fs::path Put(const std::string& name, const std::string& content) {
    auto path = mRoot / name;
    WriteFile(path, content);
    return path;
  }
  std::string Xz(const std::string& args) {
    // A failing tool is recorded by EXPECT and does not stop the test; the output is handed back
    // in either case.
    ToolRun run = RunTool("xz " + args);
    EXPECT_EQ(run.status, 0) << args;
    return run.output;
  }
  // Names in the folder, to see that nothing half-done is left.
  std::vector<std::string> Listing() {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(mRoot))
      if (e.path() != mAppDir && e.path() != mDataDir) names.push_back(e.path().filename().string());
    // A directory iterator gives no fixed order, so the names are sorted to be comparable with a
    // literal list. The engine's own two folders are left out above.
    std::sort(names.begin(), names.end());
    return names;
  }
};

std::string LittleEndian64(int64_t v) {
  std::string out(8, '\0');
  // The cast to unsigned keeps the shift free of sign extension. For -2 the bytes are FE followed
  // by seven FF.
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF);
  return out;
}

// The most address space this process has held so far (VmPeak), in bytes: a decoder
// that sets up a large dictionary reserves it whether or not it is ever filled.
int64_t PeakAddressSpace() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmPeak:", 0) == 0) {
      std::istringstream fields(line.substr(7));
      int64_t kib = 0;
      fields >> kib;
      return kib * 1024;
    }
  return 0;
}

const std::string kInputs[] = {
    "",
    "x",
    WordText(100000, 1),
    RandomBytes(300000, 2),
    WordText((3 << 20) + 5, 3),  // more than one buffer each way
};

}  // namespace

TEST_F(CryptUtilsLZMATest, WrittenFilesHaveTheFixedHeaderAndDecodeHereAndWithXz) {
  for (const auto& input : kInputs) {
    SCOPED_TRACE(input.size());
    auto in = Put("in.bin", input);
    auto packed = mRoot / "in.lzma", unpacked = mRoot / "out.bin";
    ASSERT_TRUE(CryptUtils::CompressFileLZMA(in.string(), packed.string()));
    std::string file = ReadFile(packed);
    ASSERT_GE(file.size(), 13u);
    // The first byte packs three settings as (pb * 5 + lp) * 9 + lc: 0x5D is 93 = (2 * 5 + 0) * 9
    // + 3, so pb=2, lp=0, lc=3. The next four are the dictionary size, low byte first: 0x00400000,
    // or 4 MiB. The explicit length 5 is needed because the literal contains zero bytes.
    EXPECT_EQ(file.substr(0, 5), std::string("\x5D\x00\x00\x40\x00", 5));
    EXPECT_EQ(file.substr(5, 8), LittleEndian64(static_cast<int64_t>(input.size())));
    EXPECT_TRUE(CryptUtils::IsLZMACompressFile(packed.string()));

    ASSERT_TRUE(CryptUtils::DecompressFileLZMA(packed.string(), unpacked.string()));
    EXPECT_EQ(ReadFile(unpacked), input);
    // A stream without end marker decodes strictly only when the length is honoured.
    EXPECT_EQ(Xz("--format=lzma -d -c " + Quote(packed)), input);
  }
  EXPECT_EQ(Listing(), (std::vector<std::string>{"in.bin", "in.lzma", "out.bin"}));
}

TEST_F(CryptUtilsLZMATest, FilesMadeByXzDecode) {
  const std::string input = WordText(2 << 20, 4) + RandomBytes(50000, 5);
  auto in = Put("in.bin", input);
  // The presets vary the dictionary and the effort, while the explicit sets move lc, lp and pb
  // away from their defaults. The last one has lc + lp = 4, the highest sum the format allows, so
  // a decoder with fixed settings would fail here.
  const char* options[] = {"-6", "-0", "-9e", "--lzma1=preset=3,lc=0,lp=2,pb=0", "--lzma1=lc=4,lp=0,pb=4,dict=64KiB"};
  for (const char* option : options) {
    SCOPED_TRACE(option);
    auto packed = Put("xz.lzma", Xz(std::string("--format=lzma -c ") + option + " " + Quote(in)));
    // xz writes an unknown length and an end marker.
    EXPECT_EQ(ReadFile(packed).substr(5, 8), std::string(8, '\xFF'));
    auto out = mRoot / "out.bin";
    ASSERT_TRUE(CryptUtils::DecompressFileLZMA(packed.string(), out.string()));
    EXPECT_EQ(ReadFile(out), input);
  }
  auto empty = Put("empty.bin", "");
  auto packed = Put("empty.lzma", Xz("--format=lzma -c " + Quote(empty)));
  ASSERT_TRUE(CryptUtils::DecompressFileLZMA(packed.string(), (mRoot / "e.out").string()));
  EXPECT_EQ(ReadFile(mRoot / "e.out"), "");
}

TEST_F(CryptUtilsLZMATest, DecodingReplacesAnEarlierOutput) {
  auto in = Put("in.bin", "fresh content");
  // The old output is far longer than the 13 bytes that replace it, so overwriting in place
  // without truncation would leave a visible tail.
  auto packed = mRoot / "in.lzma", out = Put("out.bin", std::string(5000, 'o'));
  ASSERT_TRUE(CryptUtils::CompressFileLZMA(in.string(), packed.string()));
  ASSERT_TRUE(CryptUtils::DecompressFileLZMA(packed.string(), out.string()));
  EXPECT_EQ(ReadFile(out), "fresh content");
  Put("in.lzma", "stale");
  ASSERT_TRUE(CryptUtils::CompressFileLZMA(in.string(), packed.string()));
  EXPECT_TRUE(CryptUtils::IsLZMACompressFile(packed.string()));
}

TEST_F(CryptUtilsLZMATest, RecognisesOnlyTheDefaultSignature) {
  auto source = Put("src.txt", WordText(10000, 6));
  ASSERT_TRUE(CryptUtils::CompressFileLZMA(source.string(), (mRoot / "ours.lzma").string()));
  Put("xz6.lzma", Xz("--format=lzma -c -6 " + Quote(source)));  // 8 MiB dictionary
  Put("xz4m.lzma", Xz("--format=lzma -c --lzma1=preset=6,dict=4MiB " + Quote(source)));
  // The signature is four bytes, 5D 00 00 40, so it depends on the dictionary size. A 4 MiB
  // dictionary from xz matches, while 8 MiB (0x00800000) puts 80 in the fourth place and does not.
  // Three bytes are too few; the four bytes alone are enough, even with no stream behind them.
  struct Case {
    std::string file;
    bool expected;
  } cases[] = {
      {"ours.lzma", true},
      {"xz4m.lzma", true},
      {"xz6.lzma", false},
      {"src.txt", false},
      {Put("three.bin", std::string("\x5D\x00\x00", 3)).filename().string(), false},
      {Put("four.bin", std::string("\x5D\x00\x00\x40", 4)).filename().string(), true},
      {Put("none.bin", "").filename().string(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(CryptUtils::IsLZMACompressFile((mRoot / c.file).string()), c.expected);
  }
  EXPECT_FALSE(CryptUtils::IsLZMACompressFile((mRoot / "missing").string()));
  EXPECT_TRUE(LogContains("CryptUtils.IsLZMACompressFile: cannot open"));
}

TEST_F(CryptUtilsLZMATest, ABadInputFailsAndLeavesTheOutputAsItWas) {
  const std::string input = WordText(200000, 7);
  auto in = Put("in.bin", input);
  auto good = mRoot / "good.lzma";
  ASSERT_TRUE(CryptUtils::CompressFileLZMA(in.string(), good.string()));
  const std::string packed = ReadFile(good);
  const std::string xzPacked = Xz("--format=lzma -c " + Quote(in));
  // Swaps the eight length bytes at offset 5 and keeps the five property bytes before them and the
  // stream from offset 13 on, so the length is the sole thing that is wrong.
  auto withLength = [&](int64_t length) { return packed.substr(0, 5) + LittleEndian64(length) + packed.substr(13); };
  // A maxLength of 0 sets no bound of the caller's, as the rows that fail later in the stream
  // show. In the property rows, 0xFF is 255, above the largest valid value (4 * 5 + 4) * 9 + 8 =
  // 224, and 0x67 is 103 = (2 * 5 + 1) * 9 + 4, which gives lc=4 and lp=1, a sum of 5. The 199999
  // in the log text is the input size less one, so it must change together with the input.
  struct Case {
    const char* name;
    std::string file;
    uint64_t maxLength;
    const char* log;
  } cases[] = {
      {"shorter than the header", packed.substr(0, 12), 0, "is shorter than an LZMA header"},
      {"no valid properties", "\xFF" + packed.substr(1), 0, "has no valid LZMA coder properties"},
      {"lc + lp above 4", "\x67" + packed.substr(1), 0, "has no valid LZMA coder properties"},
      {"negative length", withLength(-2), 0, "declares a negative length"},
      {"length above the caller's bound", packed, input.size() - 1, "more than the 199999 allowed"},
      {"length above the free space", withLength(int64_t(1) << 62), 0, "allowed"},
      {"stream cut short", packed.substr(0, packed.size() / 2), 0, "the stream is cut short"},
      // Nothing beyond the declared length is written: a stream that goes on is damaged.
      {"length short of the stream", withLength(1000), 0, "the stream is damaged"},
      {"length beyond the stream", withLength(static_cast<int64_t>(input.size()) + 1000), 0, "the stream"},
      {"unknown length above the bound", xzPacked, 1000, "unpacked data exceed 1000 bytes"},
      {"end marker missing", xzPacked.substr(0, xzPacked.size() - 6), 0, "the stream"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, a message left by an earlier case could satisfy the log checks of this one.
    ClearLog();
    auto bad = Put("bad.lzma", c.file);
    auto out = Put("out.bin", "earlier output");
    EXPECT_FALSE(CryptUtils::DecompressFileLZMA(bad.string(), out.string(), c.maxLength));
    EXPECT_EQ(ReadFile(out), "earlier output");
    EXPECT_TRUE(LogContains(std::string("CryptUtils.DecompressFileLZMA: ")));
    EXPECT_TRUE(LogContains(c.log)) << (mLog.empty() ? "" : mLog.back().message);
    // The exact list also catches a temporary file left behind by the failed decode.
    EXPECT_EQ(Listing(), (std::vector<std::string>{"bad.lzma", "good.lzma", "in.bin", "out.bin"}));
  }
  // The exact bound is enough.
  auto out = mRoot / "exact.bin";
  EXPECT_TRUE(CryptUtils::DecompressFileLZMA(good.string(), out.string(), input.size()));
  EXPECT_EQ(ReadFile(out), input);
}

TEST_F(CryptUtilsLZMATest, AnUnknownLengthDecodesWithADictionaryNoLargerThanTheOutputBound) {
  const std::string input = WordText(200000, 9);
  auto in = Put("in.bin", input);
  std::string packed = Xz("--format=lzma -c " + Quote(in));
  ASSERT_EQ(packed.substr(5, 8), std::string(8, '\xFF'));  // the length is unknown
  packed.replace(1, 4, "\xFF\xFF\xFF\xFF");             // and the dictionary claims 4 GiB
  auto file = Put("huge-dictionary.lzma", packed);
  auto out = mRoot / "out.bin";
  // The reading is taken right before the decode, so the growth measured below belongs to it. The
  // limit of 1 GiB lies well below the 4 GiB the header claims and far above what 200000 bytes of
  // output need.
  const int64_t before = PeakAddressSpace();
  ASSERT_TRUE(CryptUtils::DecompressFileLZMA(file.string(), out.string(), input.size()));
  EXPECT_LT(PeakAddressSpace() - before, int64_t{1} << 30);
  EXPECT_EQ(ReadFile(out), input);
}

TEST_F(CryptUtilsLZMATest, MissingFilesFail) {
  auto in = Put("in.bin", "data");
  EXPECT_FALSE(CryptUtils::CompressFileLZMA((mRoot / "missing").string(), (mRoot / "o.lzma").string()));
  EXPECT_FALSE(CryptUtils::DecompressFileLZMA((mRoot / "missing").string(), (mRoot / "o.bin").string()));
  // The target's parent folders do not exist, and the call is expected to fail rather than create
  // them.
  EXPECT_FALSE(CryptUtils::CompressFileLZMA(in.string(), (mRoot / "no/such/folder/o.lzma").string()));
  EXPECT_TRUE(LogContains("CryptUtils.CompressFileLZMA: cannot open " + (mRoot / "missing").string()));
  EXPECT_TRUE(LogContains("CryptUtils.DecompressFileLZMA: cannot open"));
  EXPECT_TRUE(LogContains("CryptUtils.CompressFileLZMA: cannot create"));
  EXPECT_FALSE(fs::exists(mRoot / "o.lzma"));
  EXPECT_FALSE(fs::exists(mRoot / "o.bin"));
}
