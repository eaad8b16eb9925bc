/*
 * Checks the tables that turn enum values into names and back, partly at compile time through
 * static_assert and partly at run time. Two sample enums cover lookup, order and values with no
 * name; the engine's own enums are then checked against the same interface.
 */
#include "engine/core/EnumNames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/Scene.h"
#include "engine/core/SystemLanguage.h"
#include "tests/support/SampleEnums.h"

namespace {

using Engine::EnumNames;
using Demo::Code;
using State = Demo::Downloader::State;

static_assert(Engine::NamedEnum<Code> && Engine::NamedEnum<State>);
// A type without a name table must fail the concept.
static_assert(!Engine::NamedEnum<int>);
static_assert(EnumNames<Code>::Parse("TimeOut") == Code::TimeOut);  // usable at compile time
static_assert(EnumNames<State>::All().size() == 3);

TEST(EnumNamesTest, EveryNameReadsBackAsItsValue) {
  for (const auto& [value, name] : EnumNames<Code>::All()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(EnumNames<Code>::ToString(value), name);
    EXPECT_EQ(EnumNames<Code>::Parse(EnumNames<Code>::ToString(value)), value);
    EXPECT_TRUE(EnumNames<Code>::Contains(value));
  }
  for (const auto& [value, name] : EnumNames<State>::All()) EXPECT_EQ(EnumNames<State>::Parse(name), value);
  EXPECT_EQ(EnumNames<State>::ToString(State::Running), "Running");
}

TEST(EnumNamesTest, TheTableKeepsDeclarationOrder) {
  std::string names;
  for (const auto& entry : EnumNames<Code>::All()) names += std::string(entry.name) + ";";
  // Fixes the order of the table as well as its contents, so reordering the enum breaks this test.
  EXPECT_EQ(names, "Missing;None;TimeOut;InvalidURL;");
}

TEST(EnumNamesTest, AValueOutsideTheTableIsItsNumber) {
  const auto unknown = static_cast<Code>(7);
  EXPECT_EQ(EnumNames<Code>::Find(unknown), nullptr);
  EXPECT_FALSE(EnumNames<Code>::Contains(unknown));
  EXPECT_EQ(EnumNames<Code>::ToString(unknown), "7");
  EXPECT_EQ(EnumNames<Code>::ToString(static_cast<Code>(-40)), "-40");
  EXPECT_EQ(EnumNames<State>::ToString(static_cast<State>(200)), "200");  // a byte, not a character
}

// Parsing is case-sensitive and trims nothing. Numbers are refused as well, so the digits ToString
// writes for an unnamed value do not read back.
TEST(EnumNamesTest, OnlyExactNamesParse) {
  EXPECT_EQ(EnumNames<Code>::Parse("timeout"), std::nullopt);
  EXPECT_EQ(EnumNames<Code>::Parse("TimeOut "), std::nullopt);
  EXPECT_EQ(EnumNames<Code>::Parse(""), std::nullopt);
  EXPECT_EQ(EnumNames<Code>::Parse("2"), std::nullopt);
  EXPECT_EQ(EnumNames<Code>::Parse("InvalidURL"), Code::InvalidURL);
}

TEST(EnumNamesTest, EngineEnumsNameTheirValues) {
  EXPECT_EQ(EnumNames<Engine::LoadSceneMode>::ToString(Engine::LoadSceneMode::Additive), "Additive");
  EXPECT_EQ(Engine::SystemLanguageName(Engine::SystemLanguage::ChineseSimplified), "ChineseSimplified");
  EXPECT_EQ(Engine::SystemLanguageName(Engine::SystemLanguage::Vietnamese), "Vietnamese");
  // This helper falls back to a name, where ToString would give "99".
  EXPECT_EQ(Engine::SystemLanguageName(static_cast<Engine::SystemLanguage>(99)), "Unknown");
  // Values follow one another from Unknown = 0, as the enum declares them.
  int expected = 0;
  for (const auto& entry : EnumNames<Engine::SystemLanguage>::All())
    EXPECT_EQ(static_cast<int>(entry.value), expected++) << entry.name;
  // The values run from 0 to 30. Adding a language means raising this count.
  EXPECT_EQ(expected, 31);
}

}  // namespace
