/*
 * Checks digests, CRC-32 and ciphers against independent sources: literal values, zlib, and the
 * md5sum, gzip, iconv, base64 and openssl tools. The same content is passed as bytes, as text and
 * as a file, and the answers must agree. For the ciphers a mask is laid over the plain text before
 * encryption, so the tests rebuild that mask to compare with openssl in both directions. Cipher
 * rows live in one table shared by the cipher tests. Failures must give an empty optional and a
 * log line.
 */
#include "framework/files/CryptUtils.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>

#include "engine/core/Format.h"
#include "framework/helpers/QVUtils.h"
#include "tests/framework/ExternalTools.h"
#include "tests/support/TestEngine.h"

using namespace ArboTest;

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::string Upper(std::string s) {
  // The lambda takes unsigned char because std::toupper is undefined for negative values, which a
  // plain char above 0x7F can be.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

class CryptUtilsTest : public TestEngine {
 protected:
  std::filesystem::path Put(const std::string& name, const std::string& content) {
    auto path = mRoot / name;
    WriteFile(path, content);
    return path;
  }
  // md5sum's digest of the file, upper-cased.
  std::string Md5sum(const std::filesystem::path& path) {
    ToolRun run = RunTool("md5sum " + Quote(path));
    EXPECT_EQ(run.status, 0);
    // The tool prints 32 lower-case hex digits followed by the file name, while the functions
    // under test answer in upper case.
    return Upper(run.output.substr(0, 32));
  }
  // The CRC-32 gzip stores in its trailer (least significant byte first).
  int32_t GzipCrc(const std::filesystem::path& path) {
    // The last eight bytes of a gzip file are the CRC and then the input length, four bytes each,
    // so the CRC is at offsets 0 to 3 of the output. Reading from 3 down to 0 puts the high byte
    // first: 26 39 F4 CB becomes 0xCBF43926.
    ToolRun run = RunTool("gzip -c -n " + Quote(path) + " | tail -c 8");
    EXPECT_EQ(run.output.size(), 8u);
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(run.output[i]);
    return static_cast<int32_t>(v);
  }
};

}  // namespace

// ---- digests

TEST_F(CryptUtilsTest, Md5MatchesKnownDigestsAndMd5sum) {
  struct Case {
    std::string content, digest;
  } cases[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"The quick brown fox jumps over the lazy dog", "9E107D9D372BB6826BD81D3542A419D6"},
      {RandomBytes(1 << 20, 7), ""},
      {WordText((3 << 20) + 17, 8), ""},  // several read chunks, odd tail
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content.size());
    auto path = Put("in.bin", c.content);
    // An empty digest in the table means that md5sum supplies the expected value. For the literal
    // ones, the next check confirms that the tool agrees with the literal.
    std::string expected = c.digest.empty() ? Md5sum(path) : c.digest;
    EXPECT_EQ(Md5sum(path), expected);
    EXPECT_EQ(CryptUtils::Md5(Bytes(c.content)), expected);
    EXPECT_EQ(CryptUtils::Md5(c.content), expected);
    EXPECT_EQ(CryptUtils::Md5FromFile(path.string()), expected);
  }
}

TEST_F(CryptUtilsTest, Md5OfTextTakesTheBytesOfTheEncoding) {
  const std::string text = "h\xC3\xA9llo \xE2\x82\xAC";  // "héllo €"
  EXPECT_EQ(CryptUtils::Md5(text, TextEncoding::UTF8), CryptUtils::Md5(text));
  // Characters are replaced, not bytes: the two-byte and the three-byte character become one
  // question mark each.
  EXPECT_EQ(CryptUtils::Md5(text, TextEncoding::ASCII), CryptUtils::Md5(std::string("h?llo ?")));
  auto path = Put("utf16.txt", text);
  // Naming the byte order makes iconv write no byte order mark, so the tool hashes just the
  // converted characters.
  ToolRun run = RunTool("iconv -f UTF-8 -t UTF-16LE " + Quote(path) + " | md5sum");
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(CryptUtils::Md5(text, TextEncoding::UTF16LE), Upper(run.output.substr(0, 32)));
}

TEST_F(CryptUtilsTest, QVUtilsMd5HashesAsciiWithQuestionMarks) {
  // One question mark stands for one code point. The emoji takes four bytes in UTF-8 and two units
  // in UTF-16, yet it gives a single mark, so neither bytes nor UTF-16 units may be counted.
  struct Case {
    std::string text, ascii;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf?"},                   // one two-byte character
      {"a\xF0\x9F\x98\x80z", "a?z"},             // one character beyond the BMP
      {"\xE4\xB8\xAD\xE6\x96\x87", "??"},        // two characters
      {"bad\xFFutf8", "bad?utf8"},               // a stray byte counts as one character
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ascii);
    EXPECT_EQ(QVUtils::Md5(c.text), QVUtils::Md5(c.ascii));
    EXPECT_EQ(QVUtils::Md5(c.text), Md5sum(Put("ascii.txt", c.ascii)));
  }
}

TEST_F(CryptUtilsTest, FileDigestsOfAMissingFileFailWithALogLine) {
  auto missing = (mRoot / "nope.bin").string();
  EXPECT_EQ(CryptUtils::Md5FromFile(missing), std::nullopt);
  EXPECT_EQ(CryptUtils::CRC32FromFile(missing), std::nullopt);
  EXPECT_EQ(CryptUtils::CRC32Base64FromFile(missing), std::nullopt);
  EXPECT_TRUE(LogContains("CryptUtils.Md5FromFile: cannot open " + missing));
  // CRC32Base64FromFile reports its failure under the name CRC32FromFile, so the two calls above
  // leave two lines with that prefix.
  EXPECT_EQ(LogCount("CryptUtils.CRC32FromFile: cannot open"), 2);
  // On Linux a folder can be opened for reading and fails at the first read, so a successful open
  // is not enough to go on.
  EXPECT_EQ(CryptUtils::Md5FromFile(mRoot.string()), std::nullopt);  // a folder is no file
}

// ---- CRC-32

TEST_F(CryptUtilsTest, CrcTableIsTheStandardOne) {
  const z_crc_t* zlibTable = get_crc_table();
  for (int i = 0; i < 256; ++i) ASSERT_EQ(CryptUtils::crcTable[i], zlibTable[i]) << i;
}

TEST_F(CryptUtilsTest, Crc32MatchesTheTableAlgorithmZlibAndGzip) {
  // The crc and base64 fields count just where base64 is filled in; in the random rows they are
  // placeholders and the table walk supplies the expected value. For "123456789" the CRC
  // 0xCBF43926 is stored low byte first as 26 39 F4 CB, which is "Jjn0yw==" in Base64.
  struct Case {
    std::string content;
    int32_t crc;
    std::string base64;
  } cases[] = {
      {"", 0, "AAAAAA=="},
      {"123456789", static_cast<int32_t>(0xCBF43926u), "Jjn0yw=="},
      {RandomBytes(700001, 3), 0, ""},
      {RandomBytes((33 << 20) + 7, 4), 0, ""},  // read in segments at once, their CRCs combined
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content.size());
    // The register walk over the table, as the checksum is defined.
    uint32_t reg = 0xFFFFFFFFu;
    for (unsigned char b : c.content) reg = CryptUtils::crcTable[(reg ^ b) & 0xFF] ^ (reg >> 8);
    // The final complement belongs to the checksum: with empty input the register is still all
    // ones, and its complement is the 0 of the first row.
    auto byTable = static_cast<int32_t>(~reg);
    auto path = Put("crc.bin", c.content);
    if (!c.base64.empty()) {
      EXPECT_EQ(byTable, c.crc);
    }
    EXPECT_EQ(CryptUtils::CRC32(Bytes(c.content)), byTable);
    EXPECT_EQ(CryptUtils::CRC32(c.content), byTable);
    EXPECT_EQ(CryptUtils::CRC32FromFile(path.string()), byTable);
    EXPECT_EQ(GzipCrc(path), byTable);
    EXPECT_EQ(static_cast<uint32_t>(byTable),
              crc32_z(0, reinterpret_cast<const Bytef*>(c.content.data()), c.content.size()));
    if (!c.base64.empty()) {
      EXPECT_EQ(CryptUtils::CRC32Base64(Bytes(c.content)), c.base64);
      EXPECT_EQ(CryptUtils::CRC32Base64(c.content), c.base64);
      EXPECT_EQ(CryptUtils::CRC32Base64FromFile(path.string()), c.base64);
    }
  }
}

TEST_F(CryptUtilsTest, Crc32Base64IsTheLittleEndianBytes) {
  std::string text = "some text";
  auto v = static_cast<uint32_t>(CryptUtils::CRC32(text));
  std::string le = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
  // A shell argument cannot hold a zero byte, so the sample text must be one whose CRC has none
  // among its four bytes. Keep this in mind when changing the text.
  ToolRun run = RunTool("printf '%s' " + Quote(le) + " | base64");
  // Four bytes make eight Base64 characters including the padding; cutting there drops the tool's
  // line break.
  std::string expected = run.output.substr(0, 8);
  EXPECT_EQ(CryptUtils::CRC32Base64(text), expected);
  EXPECT_EQ(CryptUtils::CRC32Base64(text, TextEncoding::UTF8), expected);
  // C3 A9 is the UTF-8 form of U+00E9, which Latin-1 writes as the single byte E9. The right-hand
  // call names no encoding and takes the byte as it stands.
  EXPECT_EQ(CryptUtils::CRC32(std::string("\xC3\xA9"), TextEncoding::Latin1), CryptUtils::CRC32(std::string("\xE9")));
}

// ---- ciphers

namespace {

// The type and the key length together select the cipher: 16 or 24 bytes for C, and 16, 24 or 32
// for T. The vector is as long as a block, 8 bytes for C and 16 for T. Tests below pick rows 0 and
// 2 by index, so the order of the table matters.
struct CipherCase {
  CryptUtils::EncryptType type;
  std::string key, iv, opensslName;
};
const CipherCase kCipherCases[] = {
    {CryptUtils::EncryptType::C, "0123456789abcdef", "iv345678", "des-ede-cbc"},
    {CryptUtils::EncryptType::C, "0123456789abcdefGHIJKLMN", "iv345678", "des-ede3-cbc"},
    {CryptUtils::EncryptType::T, "0123456789abcdef", "iv3456789abcdefg", "aes-128-cbc"},
    {CryptUtils::EncryptType::T, "0123456789abcdefGHIJKLMN", "iv3456789abcdefg", "aes-192-cbc"},
    {CryptUtils::EncryptType::T, "0123456789abcdefGHIJKLMNopqrstuv", "iv3456789abcdefg", "aes-256-cbc"},
};

// The mask bytes of each type (even positions, odd positions); texts already
// exchanged depend on them, so they must never change.
std::string Masked(std::string bytes, CryptUtils::EncryptType type) {
  uint8_t even = type == CryptUtils::EncryptType::C ? 0x6B : 0x39;
  uint8_t odd = type == CryptUtils::EncryptType::C ? 0x2D : 0xA7;
  // XOR is its own inverse, so the same walk masks and unmasks. For type C, "ab" (61 62) becomes
  // 0A 4F: 61 ^ 6B and 62 ^ 2D.
  for (size_t i = 0; i < bytes.size(); ++i)
    if (i % 2 == 0 || bytes.size() >= 2) bytes[i] = static_cast<char>(bytes[i] ^ (i % 2 ? odd : even));
  return bytes;
}

const std::string kTexts[] = {"", "a", "ab", "odd length text", "even length text", "\xE4\xB8\xAD\xE6\x96\x87 mixed",
                              std::string(1000, 'z')};

}  // namespace

TEST_F(CryptUtilsTest, CiphersRoundTrip) {
  for (const auto& c : kCipherCases) {
    for (const auto& text : kTexts) {
      SCOPED_TRACE(c.opensslName + " / " + Engine::Format::UInt(text.size()));
      auto sealed = CryptUtils::Encrypt(text, c.key, c.iv, c.type);
      ASSERT_TRUE(sealed);
      EXPECT_EQ(sealed->find_first_of("\r\n"), std::string::npos);
      // For the empty text this demands a non-empty result: the padding fills a whole block even
      // when there is nothing to encrypt.
      EXPECT_NE(*sealed, text);
      EXPECT_EQ(CryptUtils::Decrypt(*sealed, c.key, c.iv, c.type), text);
    }
  }
}

TEST_F(CryptUtilsTest, CiphersAgreeWithOpensslAfterTheMask) {
  for (const auto& c : kCipherCases) {
    for (const auto& text : {std::string("ab"), std::string("hello, cipher world"), std::string("x")}) {
      SCOPED_TRACE(c.opensslName + " / " + text);
      // The tool wants the key and the vector in hex. The options -a -A select Base64 on one line,
      // the same form that Encrypt gives.
      std::string args = " -" + c.opensslName + " -K " + LowerHex(c.key) + " -iv " + LowerHex(c.iv) + " -a -A";
      // Ours -> openssl: the plain bytes come back masked.
      auto sealed = CryptUtils::Encrypt(text, c.key, c.iv, c.type);
      ASSERT_TRUE(sealed);
      auto sealedFile = Put("sealed.b64", *sealed);
      ToolRun opened = RunTool("openssl enc -d" + args + " -in " + Quote(sealedFile));
      ASSERT_EQ(opened.status, 0);
      EXPECT_EQ(opened.output, Masked(text, c.type));
      // openssl -> ours.
      auto maskedFile = Put("masked.bin", Masked(text, c.type));
      ToolRun made = RunTool("openssl enc -e" + args + " -in " + Quote(maskedFile));
      ASSERT_EQ(made.status, 0);
      // Key and vector are fixed and no salt is involved, so equal plain bytes must give the same
      // text on both sides, not merely one that decrypts.
      EXPECT_EQ(made.output, *sealed);
      EXPECT_EQ(CryptUtils::Decrypt(made.output, c.key, c.iv, c.type), text);
    }
  }
}

TEST_F(CryptUtilsTest, CipherTypesByValueAndByText) {
  const auto& c = kCipherCases[0];
  auto sealed = CryptUtils::Encrypt("text", c.key, c.iv, CryptUtils::EncryptType::C);
  ASSERT_TRUE(sealed);
  // A type given as text may be a name or a number. Names are case-sensitive, and a number may
  // have spaces around it. "N" and 3 pass the text through unchanged, a whole number without a
  // cipher gives an empty string, and text that is neither a name nor a whole number gives no
  // value at all.
  struct Case {
    std::string type;
    std::optional<std::string> encrypted;
  } cases[] = {
      {"C", sealed}, {"1", sealed}, {" 1 ", sealed}, {"N", "text"}, {"3", "text"}, {"7", ""}, {"0", ""}, {"-1", ""},
      {"c", std::nullopt}, {"X", std::nullopt}, {"", std::nullopt}, {"1.0", std::nullopt},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE("type \"" + k.type + "\"");
    EXPECT_EQ(CryptUtils::Encrypt("text", c.key, c.iv, k.type), k.encrypted);
  }
  EXPECT_TRUE(LogContains("CryptUtils.Encrypt: no cipher type is named \"c\""));
  EXPECT_EQ(CryptUtils::Decrypt(*sealed, c.key, c.iv, "1"), "text");
  EXPECT_EQ(CryptUtils::Decrypt("not base64 at all", c.key, c.iv, "N"), "not base64 at all");
  EXPECT_EQ(CryptUtils::Decrypt(*sealed, c.key, c.iv, "c"), std::nullopt);
  // An enum value without a cipher is answered like the texts "7" and "0": with an empty string,
  // which is a value and not a failure.
  EXPECT_EQ(CryptUtils::Encrypt("text", "", "", static_cast<CryptUtils::EncryptType>(9)), "");
  EXPECT_EQ(CryptUtils::Decrypt("text", "", "", static_cast<CryptUtils::EncryptType>(9)), "");
}

TEST_F(CryptUtilsTest, CipherFailuresAnswerNoneWithALogLine) {
  const auto& des = kCipherCases[0];
  const auto& aes = kCipherCases[2];
  auto sealed = CryptUtils::Encrypt("some secret text", aes.key, aes.iv, aes.type);
  ASSERT_TRUE(sealed);
  // The calls run while this array is being built, so the log is already filled when the loop
  // starts; clearing it inside the loop would break the checks. "@@@@" has a valid length but
  // foreign characters, "abc" has the wrong length, and "AAAA" decodes to three bytes, which is no
  // whole block. A wrong key can by chance yield valid padding, so that row relies on its fixed
  // key, vector and text.
  struct Case {
    const char* name;
    std::optional<std::string> result;
    const char* log;
  } cases[] = {
      {"short key", CryptUtils::Encrypt("x", "short", des.iv, des.type), "key of 5 bytes"},
      {"aes key for des", CryptUtils::Encrypt("x", aes.key.substr(0, 8), des.iv, des.type), "key of 8 bytes"},
      {"long vector", CryptUtils::Encrypt("x", aes.key, aes.iv + "x", aes.type), "initialisation vector of 17"},
      {"des vector for aes", CryptUtils::Decrypt(*sealed, aes.key, des.iv, aes.type), "initialisation vector of 8"},
      {"not base64", CryptUtils::Decrypt("@@@@", aes.key, aes.iv, aes.type), "not Base64"},
      {"length not a multiple of four", CryptUtils::Decrypt("abc", aes.key, aes.iv, aes.type), "not Base64"},
      {"not a block", CryptUtils::Decrypt("AAAA", aes.key, aes.iv, aes.type), "padding check failed"},
      {"wrong key", CryptUtils::Decrypt(*sealed, "fedcba9876543210", aes.iv, aes.type), "padding check failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.result, std::nullopt);
    EXPECT_TRUE(LogContains(c.log));
  }
}
