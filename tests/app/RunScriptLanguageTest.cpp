/*
 * Pins the language event of a run script: one word after the event's name becomes its text, while
 * a missing word or a second one is refused with a message that names the cause.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/RunScript.h"

namespace {

using Arbo::ScriptEvent;

TEST(RunScriptLanguageTest, ALanguageEventTakesOneWord) {
  ScriptEvent e;
  std::string error;
  ASSERT_TRUE(Arbo::ParseScriptLine("70 language english", e, error)) << error;
  EXPECT_EQ(e.kind, ScriptEvent::Kind::Language);
  EXPECT_EQ(e.frame, 70);
  EXPECT_EQ(e.text, "english");
  ScriptEvent bare;
  EXPECT_FALSE(Arbo::ParseScriptLine("70 language", bare, error));
  EXPECT_EQ(error, "language needs a value");
  ScriptEvent twoWords;
  EXPECT_FALSE(Arbo::ParseScriptLine("70 language english chinese", twoWords, error));
  EXPECT_EQ(error, "language takes nothing more, not 'chinese'");
}

}  // namespace
