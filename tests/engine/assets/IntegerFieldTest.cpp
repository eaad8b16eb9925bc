// Integer and enum fields of templates and settings assets, and the object's layer,
// take only whole numbers they can hold; anything else keeps the value and is logged.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Instantiate.h"
#include "engine/assets/Resources.h"
#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "tests/support/TestEngine.h"

namespace {

// The values are 0, 1 and 2; the cases rely on this when they give modes as numbers.
enum class Mode { Off, On, Auto };

// Has one field for each width and signedness under test. Integers start at 7 and mode at On,
// which is 1, and no accepted value in kCases equals its field's start, so a kept value cannot be
// mistaken for one that was read.
class Counter : public Engine::Component {
  ARBO_TYPE(Counter, Engine::Component)
 public:
  int count = 7;
  int64_t total = 7;
  uint32_t size = 7;
  int16_t small = 7;
  Mode mode = Mode::On;
};

// The settings-asset counterpart of Counter, with the same starting values, for checking that the
// rules also hold outside templates.
class Tally : public Engine::ScriptableObject {
  ARBO_TYPE(Tally, Engine::ScriptableObject)
 public:
  int count = 7;
  Mode mode = Mode::On;
};

}  // namespace

const Engine::TypeInfo& Counter::StaticType() {
  // JSON must name the type by this string, IntCounter, and not by the class name.
  static const Engine::TypeInfo& t = Engine::TypeBuilder<Counter>("IntCounter")
                                         .Field("count", &Counter::count)
                                         .Field("total", &Counter::total)
                                         .Field("size", &Counter::size)
                                         .Field("small", &Counter::small)
                                         .Field("mode", &Counter::mode)
                                         .Done();
  return t;
}

const Engine::TypeInfo& Tally::StaticType() {
  static const Engine::TypeInfo& t =
      Engine::TypeBuilder<Tally>("IntTally").Field("count", &Tally::count).Field("mode", &Tally::mode).Done();
  return t;
}

namespace {

// A field's JSON value, what it reads as (7, or Mode::On, when it keeps its value) and what the log says.
struct Case {
  const char* field;
  // Pasted into the JSON as it stands, so quotes are part of the value: "\"5\"" is a JSON string,
  // not a number.
  const char* json;
  int64_t read;
  const char* why;  // empty: no error
};

// Most rows sit at or next to a limit. For count, 2147483647 is accepted and 2147483648, one more,
// is not; for total the last good value is 9223372036854775807. A -1 for size must be refused and
// not wrap to 4294967295, and 40000 is above the 32767 that 16 signed bits hold. 3.0 passes
// because what counts is the value, not how it is written.
const Case kCases[] = {
    {"count", "5", 5, ""},
    {"count", "3.0", 3, ""},
    {"count", "-2147483648", -2147483648LL, ""},
    {"count", "2147483647", 2147483647, ""},
    {"count", "1e10", 7, "is out of range for an integer field of 32 bits"},
    {"count", "2147483648", 7, "is out of range"},
    {"count", "-2147483649", 7, "is out of range"},
    {"count", "-1e300", 7, "is out of range"},
    {"count", "1.9", 7, "1.9 is not a whole number"},
    {"count", "-0.5", 7, "is not a whole number"},
    {"count", "\"5\"", 7, "type must be number"},
    {"total", "9223372036854775807", INT64_MAX, ""},
    {"total", "9223372036854775808", 7, "out of range for an integer field of 64 bits"},
    {"total", "9.3e18", 7, "is out of range"},
    {"size", "4294967295", 4294967295LL, ""},
    {"size", "-1", 7, "is out of range"},
    {"small", "40000", 7, "of 16 bits"},
    {"mode", "2", 2, ""},
    {"mode", "1e10", 1, "is out of range"},
    {"mode", "0.5", 1, "is not a whole number"},
};

// Widens to int64_t, which holds every value of these field types, so one expected column serves
// all of them. A name not listed falls through to mode.
int64_t Read(const Counter& c, const std::string& field) {
  if (field == "count") return c.count;
  if (field == "total") return c.total;
  if (field == "size") return c.size;
  if (field == "small") return c.small;
  return static_cast<int64_t>(c.mode);
}

class IntegerFieldTest : public ArboTest::TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    // Registers the types before any JSON names them.
    Counter::StaticType();
    Tally::StaticType();
  }
  // Counts error lines that hold both texts, so the place and the reason must come from the same
  // message.
  int ErrorsWith(const std::string& a, const std::string& b) const {
    int n = 0;
    for (const std::string& line : LogOf(Engine::LogLevel::Error))
      if (line.find(a) != std::string::npos && line.find(b) != std::string::npos) ++n;
    return n;
  }
};

TEST_F(IntegerFieldTest, ATemplateFieldTakesOnlyAWholeNumberItCanHold) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.json);
    // Each case counts its own errors, so those of the case before must go first.
    ClearLog();
    // For the first row this gives {"name": "Root", "components": [{"type": "IntCounter",
    // "fields": {"count": 5}}]}.
    const std::string text = std::string(R"({"name": "Root", "components": [{"type": "IntCounter", "fields": {")") +
                             c.field + "\": " + c.json + "}}]}";
    auto tmpl = Engine::GameObjectTemplate::Parse("T", text, "T.prefab");
    ASSERT_NE(tmpl, nullptr);
    Engine::GameObject* root = Engine::Instantiate(*tmpl);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Read(*root->GetComponent<Counter>(), c.field), c.read);
    // An empty string starts with its terminating zero, so this is true only when an error is
    // expected.
    if (*c.why) {
      EXPECT_EQ(ErrorsWith("T.prefab: object \"Root\" component \"IntCounter\" field \"" + std::string(c.field) + "\"",
                           c.why),
                1);
      // Together with the count above, this shows that a bad value is reported once and causes no
      // further error.
      EXPECT_EQ(LogOf(Engine::LogLevel::Error).size(), 1u);
    } else {
      EXPECT_TRUE(LogOf(Engine::LogLevel::Error).empty());
    }
  }
}

TEST_F(IntegerFieldTest, TheLayerOfAnObjectTakesOnlyAWholeNumberItCanHold) {
  // A refused layer stays at 0, the value expected in the last three rows. These cases go through
  // an object key and not a component field, so the rule is checked on that route too.
  const Case cases[] = {
      {"layer", "5", 5, ""},
      {"layer", "1e10", 0, "is out of range"},
      {"layer", "1.9", 0, "is not a whole number"},
      {"layer", "-2147483649", 0, "is out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    ClearLog();
    // The layer belongs to a child, so the message must give the path Root/Kid and not just the
    // object's name.
    auto tmpl = Engine::GameObjectTemplate::Parse(
        "T", std::string(R"({"name": "Root", "children": [{"name": "Kid", "layer": )") + c.json + "}]}", "T.prefab");
    ASSERT_NE(tmpl, nullptr);
    Engine::GameObject* root = Engine::Instantiate(*tmpl);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->FindChild("Kid")->layer, c.read);
    if (*c.why)
      EXPECT_EQ(ErrorsWith("T.prefab: object \"Root/Kid\" key \"layer\"", c.why), 1);
    else
      EXPECT_TRUE(LogOf(Engine::LogLevel::Error).empty());
  }
}

TEST_F(IntegerFieldTest, ASettingsAssetFieldTakesOnlyAWholeNumberItCanHold) {
  // Both values are bad, yet the asset must still load, keep its two starting values and report
  // each field separately. There is no object here, so the message goes from the file straight to
  // the field.
  WriteAppFile("Resources/Tally.asset", R"({"type": "IntTally", "fields": {"count": 1e10, "mode": 1.5}})");
  auto tally = Engine::Resources::Load<Tally>("Tally");
  ASSERT_NE(tally, nullptr);
  EXPECT_EQ(tally->count, 7);
  EXPECT_EQ(tally->mode, Mode::On);
  EXPECT_EQ(ErrorsWith("Resources/Tally.asset: field \"count\"", "is out of range"), 1);
  EXPECT_EQ(ErrorsWith("Resources/Tally.asset: field \"mode\"", "1.5 is not a whole number"), 1);

  // Uses a new name, so the asset loaded above cannot be handed back. The values -3 and 2 both
  // fit, and 2 is Mode::Auto.
  WriteAppFile("Resources/Fine.asset", R"({"type": "IntTally", "fields": {"count": -3, "mode": 2}})");
  auto fine = Engine::Resources::Load<Tally>("Fine");
  ASSERT_NE(fine, nullptr);
  EXPECT_EQ(fine->count, -3);
  EXPECT_EQ(fine->mode, Mode::Auto);
}

}  // namespace
