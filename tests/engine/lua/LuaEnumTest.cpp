/*
 * Exports C++ enums to Lua and checks the resulting tables from scripts. One enum is bound under a
 * dotted global path and compared with its C++ names table, another sits inside a bound class and
 * is used to read and write that class's field. Binding needs an open environment.
 */
#include "engine/lua/LuaEnum.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/EnumNames.h"
#include "engine/lua/ClassBinder.h"
#include "engine/lua/LuaEnv.h"
#include "tests/support/SampleEnums.h"
#include "tests/support/TestEngine.h"

namespace {

using Engine::Lua::LuaEnv;

class LuaEnumTest : public ArboTest::TestEngine {
 protected:
  Engine::Lua::LuaValue Run(const std::string& text) {
    auto r = mEnv->DoString(text);
    // A chunk that only assigns returns no results, so r[0] would be out of range; such a chunk
    // answers nil instead.
    return r.empty() ? Engine::Lua::LuaValue() : r[0];
  }
  std::unique_ptr<LuaEnv> mEnv = std::make_unique<LuaEnv>();
};

TEST_F(LuaEnumTest, TheLuaTableHoldsEveryNameOfTheNamesTable) {
  Engine::Lua::BindEnum<Demo::Code>(*mEnv, "HollinMain.emErrorCode");
  EXPECT_EQ(Run("return CS.HollinMain.emErrorCode.InvalidURL").AsInt(), 1001);
  EXPECT_EQ(Run("return CS.HollinMain.emErrorCode.Missing").AsInt(), -1);
  EXPECT_TRUE(Run("return math.type(CS.HollinMain.emErrorCode.TimeOut) == 'integer'").AsBool());
  EXPECT_TRUE(Run("return CS.HollinMain.emErrorCode.Unknown == nil").AsBool());
  // Exactly the table's entries, each under its name.
  std::string expected;
  for (const auto& [value, name] : Engine::EnumNames<Demo::Code>::All()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Run(std::string("return CS.HollinMain.emErrorCode.") + name).AsInt(), static_cast<int>(value));
  }
  // The loop has shown that each entry is present with its value; an equal count then rules out
  // extra keys in the Lua table.
  EXPECT_EQ(Run("local n = 0 for _ in pairs(CS.HollinMain.emErrorCode) do n = n + 1 end return n").AsInt(),
            static_cast<int64_t>(Engine::EnumNames<Demo::Code>::All().size()));
}

TEST_F(LuaEnumTest, AClassEnumSitsInTheClassTable) {
  Engine::Lua::ClassBinder<Demo::Downloader>(*mEnv, "GameDownloader")
      .Enum<Demo::Downloader::State>("emState")
      .Field("state", &Demo::Downloader::state);
  EXPECT_EQ(Run("return CS.GameDownloader.emState.Done").AsInt(), 2);
  Demo::Downloader d;
  d.state = Demo::Downloader::State::Running;
  // The script works on this very object through the pointer: its assignment of Done is read back
  // from d in C++ below.
  mEnv->SetGlobal("d", &d);
  EXPECT_TRUE(Run("return d.state == CS.GameDownloader.emState.Running").AsBool());
  Run("d.state = CS.GameDownloader.emState.Done");
  EXPECT_EQ(d.state, Demo::Downloader::State::Done);
}

TEST_F(LuaEnumTest, AClosedEnvironmentRefusesTheExport) {
  mEnv->Close();
  EXPECT_THROW(Engine::Lua::BindEnum<Demo::Code>(*mEnv, "emErrorCode"), Engine::Lua::LuaError);
}

}  // namespace
