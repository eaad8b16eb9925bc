/*
 * Checks the PlayerPrefs functions that scripts call, against the store that the C++ side uses
 * too. The tests set values from Lua, read them back with matching and other types, delete them,
 * and replace the runtime to see what was really saved. Restart stands for closing and reopening
 * the app: values reach the next runtime only if Save ran after they were set. The last test makes
 * sure that wrong arguments are reported by function and position and store nothing.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Runtime.h"
#include "engine/storage/PlayerPrefs.h"
#include "tests/support/LuaScratch.h"
#include "tests/support/LuaTestEngine.h"
#include "tests/support/TestEngine.h"

using Engine::Lua::LuaValue;

namespace {

// CS.Engine.PlayerPrefs over the real store in the fixture's data folder.
class PlayerPrefsExportsTest : public ArboTest::LuaTestEngine {
 protected:
  // Ends this runtime and its script environment and starts fresh ones, as a restart would.
  void Restart() {
    // The script environment goes first, while the runtime it works with still exists. The old
    // runtime is then destroyed before its successor is built, so the new one reads only what was
    // saved. Lua globals are lost on the way, and tests have to set P again.
    mLua.Close();
    mRuntime.reset();
    mRuntime = std::make_unique<Engine::Runtime>();
    mLua.Open("test");
  }
};

TEST_F(PlayerPrefsExportsTest, EachTypeSetAndGet) {
  Run("P = CS.Engine.PlayerPrefs");
  Run("P.SetInt('level', 7); P.SetFloat('volume', 0.25); P.SetString('name', 'Ada')");
  EXPECT_EQ(Run("return P.GetInt('level')").AsInt(), 7);
  // Exact comparison works because 0.25, like 1.5 and 2.5 below, has an exact binary form even in
  // a float; 0.1 would not.
  EXPECT_EQ(Run("return P.GetFloat('volume')").AsNumber(), 0.25);
  EXPECT_EQ(Run("return P.GetString('name')").AsString(), "Ada");
  // Guards against the value coming back as the float 7.0, which AsInt alone might not show.
  EXPECT_EQ(Run("return math.type(P.GetInt('level'))").AsString(), "integer");
  // Both sides see one store.
  EXPECT_EQ(Engine::PlayerPrefs::GetInt("level"), 7);
  Engine::PlayerPrefs::SetString("name", "Grace");
  EXPECT_EQ(Run("return P.GetString('name')").AsString(), "Grace");
}

TEST_F(PlayerPrefsExportsTest, GettersAnswerTheDefaultForMissingOrOtherTypedKeys) {
  Run("P = CS.Engine.PlayerPrefs");
  EXPECT_EQ(Run("return P.GetInt('none')").AsInt(), 0);
  EXPECT_EQ(Run("return P.GetInt('none', 5)").AsInt(), 5);
  EXPECT_EQ(Run("return P.GetFloat('none')").AsNumber(), 0.0);
  EXPECT_EQ(Run("return P.GetFloat('none', 1.5)").AsNumber(), 1.5);
  // "x" differs from the expected empty text, so an answer made from that fallback could not pass.
  EXPECT_EQ(Run("return P.GetString('none')").AsString("x"), "");
  EXPECT_EQ(Run("return P.GetString('none', 'fallback')").AsString(), "fallback");
  Run("P.SetString('word', 'hello')");
  // The key exists but holds a string. Getters of another type answer the caller's default instead
  // of converting or raising.
  EXPECT_EQ(Run("return P.GetInt('word', 9)").AsInt(), 9);
  EXPECT_EQ(Run("return P.GetFloat('word', 2.5)").AsNumber(), 2.5);
}

TEST_F(PlayerPrefsExportsTest, HasKeyDeleteKeyAndDeleteAll) {
  Run("P = CS.Engine.PlayerPrefs");
  EXPECT_FALSE(Run("return P.HasKey('a')").AsBool());
  Run("P.SetInt('a', 1); P.SetInt('b', 2)");
  EXPECT_TRUE(Run("return P.HasKey('a')").AsBool());
  Run("P.DeleteKey('a')");
  EXPECT_FALSE(Run("return P.HasKey('a')").AsBool());
  // The default -1 differs from both the deleted value 1 and the built-in default 0, so the answer
  // can only come from the argument.
  EXPECT_EQ(Run("return P.GetInt('a', -1)").AsInt(), -1);
  EXPECT_TRUE(Run("return P.HasKey('b')").AsBool());
  Run("P.DeleteAll()");
  EXPECT_FALSE(Run("return P.HasKey('b')").AsBool());
}

TEST_F(PlayerPrefsExportsTest, SavedValuesOutliveTheRuntimeAndUnsavedOnesAreDropped) {
  Run("P = CS.Engine.PlayerPrefs");
  Run("P.SetInt('coins', 12); P.SetFloat('speed', 1.5); P.SetString('hero', 'fox'); P.Save()");
  // Set after Save, so the restart must bring back 12 for coins, not 99, and know nothing of
  // draft.
  Run("P.SetInt('coins', 99); P.SetString('draft', 'unsaved')");
  Restart();
  Run("P = CS.Engine.PlayerPrefs");
  EXPECT_EQ(Run("return P.GetInt('coins')").AsInt(), 12);
  EXPECT_EQ(Run("return P.GetFloat('speed')").AsNumber(), 1.5);
  EXPECT_EQ(Run("return P.GetString('hero')").AsString(), "fox");
  EXPECT_FALSE(Run("return P.HasKey('draft')").AsBool());

  // A deletion has to be saved like a value, or hero would be back after the restart. coins was
  // not touched and must come through this second save as well.
  Run("P.DeleteKey('hero'); P.Save()");
  Restart();
  EXPECT_FALSE(Run("return CS.Engine.PlayerPrefs.HasKey('hero')").AsBool());
  EXPECT_EQ(Run("return CS.Engine.PlayerPrefs.GetInt('coins')").AsInt(), 12);
}

TEST_F(PlayerPrefsExportsTest, WrongArgumentTypesRaiseErrorsNamingTheFunction) {
  struct Case {
    const char* call;
    const char* error;
  };
  const Case cases[] = {
      {"CS.Engine.PlayerPrefs.SetInt('k', 'many')",
       ":1: bad argument #2 to 'Engine.PlayerPrefs.SetInt' (number expected, got string)"},
      {"CS.Engine.PlayerPrefs.SetFloat('k', {})", "bad argument #2 to 'Engine.PlayerPrefs.SetFloat'"},
      {"CS.Engine.PlayerPrefs.SetString('k', nil)", "bad argument #2 to 'Engine.PlayerPrefs.SetString'"},
      {"CS.Engine.PlayerPrefs.GetInt({})", "bad argument #1 to 'Engine.PlayerPrefs.GetInt'"},
      {"CS.Engine.PlayerPrefs.GetFloat('k', 'x')", "bad argument #2 to 'Engine.PlayerPrefs.GetFloat'"},
      {"CS.Engine.PlayerPrefs.GetString('k', {})", "bad argument #2 to 'Engine.PlayerPrefs.GetString'"},
      {"CS.Engine.PlayerPrefs.HasKey()", "bad argument #1 to 'Engine.PlayerPrefs.HasKey'"},
      {"CS.Engine.PlayerPrefs.DeleteKey(false)", "bad argument #1 to 'Engine.PlayerPrefs.DeleteKey'"},
  };
  for (const Case& c : cases) {
    const std::string message = ErrorOf(c.call);
    // Searched as a part of the message, since only the first case spells out the line and the
    // reason.
    EXPECT_NE(message.find(c.error), std::string::npos) << c.call << ": " << message;
  }
  // The refused setters all used the key 'k', so its absence shows that arguments are checked
  // before anything is stored.
  EXPECT_FALSE(Run("return CS.Engine.PlayerPrefs.HasKey('k')").AsBool());
}

}  // namespace
