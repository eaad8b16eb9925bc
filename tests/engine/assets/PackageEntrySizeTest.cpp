// An entry's declared size is not trusted: reading it costs what it really holds,
// and no entry over PackageArchive::kMaxEntryBytes is read.
#include <sys/resource.h>

#include <cstdint>
#include <string>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/PackageArchive.h"
#include "engine/core/Format.h"
#include "tests/engine/assets/AssetTestTypes.h"
#include "tests/support/ZipFixture.h"

namespace AssetTest {
namespace {

using Engine::AssetBundle;

// Overwrites four bytes in place, lowest byte first as ZIP stores numbers: 0x7FFFFFF0 becomes F0
// FF FF 7F. The string must already reach at + 4.
void Put32(std::string& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
}

// The ZIP with the sizes of entry name rewritten, in its local header and in the
// central directory: what a damaged or hostile package shows libzip.
std::string ClaimSize(std::string zip, const std::string& name, uint32_t compressed, uint32_t size) {
  // Where the two kinds of ZIP header keep the same facts, counted from the signature. The central
  // one has an extra two-byte field near its start, so its sizes lie 2 bytes further on.
  struct Header {
    const char* signature;
    size_t compressedAt, nameLengthAt, nameAt;
  };
  const Header headers[] = {{"PK\x03\x04", 18, 26, 30}, {"PK\x01\x02", 20, 28, 46}};
  for (const Header& h : headers)
    for (size_t at = zip.find(h.signature); at != std::string::npos; at = zip.find(h.signature, at + 4)) {
      // The name length is two bytes, low byte first; the casts stop bytes of 128 and above from
      // turning negative.
      const size_t length = static_cast<uint8_t>(zip[at + h.nameLengthAt]) | static_cast<uint8_t>(zip[at + h.nameLengthAt + 1]) << 8;
      // Compares the full stored name, so an entry whose name merely begins with the wanted one is
      // passed over.
      if (zip.compare(at + h.nameAt, length, name) != 0) continue;
      Put32(zip, at + h.compressedAt, compressed);
      // The uncompressed size follows directly after the four bytes of the compressed size.
      Put32(zip, at + h.compressedAt + 4, size);
    }
  return zip;
}

// The highest resident memory of this process so far, in bytes.
int64_t PeakMemory() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in units of 1024 bytes. The peak never falls, so a difference between
  // two calls shows only growth beyond the earlier peak.
  return static_cast<int64_t>(usage.ru_maxrss) * 1024;
}

class PackageEntrySizeTest : public AssetFixture {
 protected:
  // Writes a valid package with an index and one small text, and returns its bytes for ClaimSize
  // to alter.
  std::string Package(bool deflate) {
    const auto file = mRoot / "plain.zip";
    ArboTest::WriteZip(file, {{"__package.json", R"({"name": "mainapp_sizes"})"}, {"small.txt", "tiny"}}, deflate);
    return ReadFile(file);
  }
  std::shared_ptr<AssetBundle> Load(const std::string& bytes) {
    const auto file = mRoot / "claims.zip";
    WriteFile(file, bytes);
    return AssetBundle::LoadFromFile(file.string());
  }
};

// 2^30 - 16 is 1073741808, just below the bound of 1073741824; the value on the next line is
// 2147483632, about twice the bound.
constexpr uint32_t kUnderTheBound = (uint32_t{1} << 30) - 16;
constexpr uint32_t kOverTheBound = 0x7FFFFFF0;

TEST_F(PackageEntrySizeTest, AnAssetThatClaimsMoreThanItHoldsFailsItsLoadWithoutTakingTheClaim) {
  struct Case {
    const char* name;
    bool deflate;
    uint32_t compressed, size;
    const char* why;
  };
  const Case cases[] = {
      {"deflated, under the bound", true, 0, kUnderTheBound, "size differs from its recorded size"},
      {"stored, sizes agree", false, kUnderTheBound, kUnderTheBound, ""},
      {"stored, only the size", false, 0, kUnderTheBound, "CRC error"},
      {"over the bound", true, 0, kOverTheBound, "the entry declares 2147483632 bytes; the bound is 1073741824"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string zip = Package(c.deflate);
    const uint32_t compressed = c.compressed ? c.compressed : [&] {
      // Keep the real compressed size: read it from the central directory.
      const size_t at = zip.find("PK\x01\x02", zip.find("small.txt"));
      uint32_t v = 0;
      for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(zip[at + 20 + i]);
      return v;
    }();
    auto bundle = Load(ClaimSize(zip, "small.txt", compressed, c.size));
    // The false size belongs to small.txt, so opening the package still succeeds and the failure
    // is expected only from LoadAsset.
    ASSERT_NE(bundle, nullptr);
    ClearLog();
    const int64_t before = PeakMemory();
    EXPECT_EQ(bundle->LoadAsset("small"), nullptr);
    // Allows 64 MiB of growth, far below the claims of about 1 GiB and 2 GiB, so a read that
    // filled a buffer of the claimed size would fail here.
    EXPECT_LT(PeakMemory() - before, int64_t{64} << 20);
    // An empty why is found in any line, so that row checks only that the entry is named as
    // unreadable.
    EXPECT_EQ(ErrorsWith({"Cannot read \"mainapp_sizes:small.txt\"", c.why}), 1) << ::testing::PrintToString(LogOf(Engine::LogLevel::Error));
    bundle->Unload(true);
  }
}

TEST_F(PackageEntrySizeTest, AnIndexThatClaimsMoreThanItHoldsFailsTheOpenWithoutTakingTheClaim) {
  for (const uint32_t size : {kUnderTheBound, kOverTheBound}) {
    SCOPED_TRACE(Engine::Format::UInt(size));
    std::string zip = Package(true);
    // Package lists the index first, so the first central header is the one for __package.json.
    const size_t at = zip.find("PK\x01\x02");
    uint32_t compressed = 0;
    // Reads from the highest byte down, the reverse of Put32, to put the recorded compressed size
    // back unchanged; only the uncompressed size is falsified.
    for (int i = 3; i >= 0; --i) compressed = compressed << 8 | static_cast<uint8_t>(zip[at + 20 + i]);
    ClearLog();
    const int64_t before = PeakMemory();
    // Without a readable index there is no bundle, so here the open itself returns null and there
    // is nothing to unload.
    EXPECT_EQ(Load(ClaimSize(zip, "__package.json", compressed, size)), nullptr);
    EXPECT_LT(PeakMemory() - before, int64_t{64} << 20);
    EXPECT_EQ(ErrorsWith({"Cannot load the content package", "claims.zip"}), 1);
  }
}

TEST_F(PackageEntrySizeTest, EntriesAboveTheFirstPieceStillReadWhole) {
  // Larger than the first piece read on trust, stored and deflated, so the read grows.
  std::string big(9 << 20, '\0');
  // 7919 leaves 15 when divided by 26, so the letters run a, p, e, t and repeat after 26 bytes.
  // Neighbouring bytes differ, and the comparison below covers all 9437184 of them.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + (i * 7919) % 26);
  for (bool deflate : {false, true}) {
    ArboTest::WriteZip(mRoot / "big.zip", {{"__package.json", R"({"name": "mainapp_big"})"}, {"big.bytes", big}},
                       deflate);
    auto bundle = AssetBundle::LoadFromFile((mRoot / "big.zip").string());
    ASSERT_NE(bundle, nullptr);
    // The cast gives null if the entry did not load as a text asset.
    auto text = std::dynamic_pointer_cast<Engine::TextAsset>(bundle->LoadAsset("big"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), big);
    bundle->Unload(true);
  }
}

}  // namespace
}  // namespace AssetTest
