/*
 * Exercises a plug-in that answers from a JSON table instead of native code. A call is recorded,
 * looked up by class and method, and answered by its first integer argument or else by "*";
 * matching entries under replies are sent as messages and reach their object at the next frame.
 * Tests either go through NativeBridge with the fixture's plug-in installed or call a plug-in of
 * their own directly. Malformed tables and files must still give a usable plug-in.
 */
#include "engine/native/SimulatedPlugin.h"

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/native/NativeBridge.h"
#include "tests/engine/native/NativeReceiver.h"
#include "tests/support/TestEngine.h"

namespace {

using Engine::NativeBridge;
using Engine::NativeCall;
using Engine::NativeValue;
using Engine::SimulatedPlugin;
using ArboTest::NativeReceiver;
using nlohmann::json;

// Covers the special forms of an entry: a key with leading zeros, a null answer, a default, and a
// method with no entries. The getInfo replies each name an action; the ping reply names none and
// so matches whatever the arguments are.
const char* kTable = R"({
  "answers": {
    "TGLib": {
      "getInfo": { "16": "sixteen", "007": "seven", "3": null, "*": "default" },
      "onlyTwo": { "2": "two" },
      "silent": {}
    }
  },
  "replies": [
    { "class": "TGLib", "method": "getInfo", "action": 16,
      "object": "_TGLibraryArbo_", "message": "Native_Callback", "arg": "0#$#Y#$#16" },
    { "class": "TGLib", "method": "getInfo", "action": 17,
      "object": "_TGLibraryArbo_", "message": "Native_Callback", "arg": "0#$#Y#$#17" },
    { "class": "TGLib", "method": "ping", "object": "_TGLibraryArbo_", "message": "Native_Ping" }
  ]
})";

class SimulatedPluginTest : public ArboTest::TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    mPlugin = SimulatedPlugin::FromJson(json::parse(kTable));
    NativeBridge::SetPlugin(mPlugin);
  }
  void TearDown() override {
    NativeBridge::SetPlugin(nullptr);
    TestEngine::TearDown();
  }
  std::shared_ptr<SimulatedPlugin> mPlugin;
};

TEST_F(SimulatedPluginTest, AnswersByFirstIntegerArgumentThenDefault) {
  struct Case {
    const char* what;
    std::string className, method;
    std::vector<NativeValue> args;
    std::optional<std::string> answer;
  };
  // In the row with a text, 16 and 3, only the 16 counts: had the 3 been used, its null would have
  // given no answer. The text "16" is not taken for a number. A null entry blocks the default,
  // unlike a missing one.
  const std::vector<Case> cases = {
      {"listed action", "TGLib", "getInfo", {int64_t{16}}, "sixteen"},
      {"key written with leading zeros", "TGLib", "getInfo", {int64_t{7}}, "seven"},
      {"unlisted action takes the default", "TGLib", "getInfo", {int64_t{99}}, "default"},
      {"no argument takes the default", "TGLib", "getInfo", {}, "default"},
      {"first integer after a text", "TGLib", "getInfo", {std::string("16"), int64_t{16}, int64_t{3}}, "sixteen"},
      {"text only takes the default", "TGLib", "getInfo", {std::string("16")}, "default"},
      {"null answer wins over the default", "TGLib", "getInfo", {int64_t{3}}, std::nullopt},
      {"no match and no default", "TGLib", "onlyTwo", {int64_t{1}}, std::nullopt},
      {"match without default", "TGLib", "onlyTwo", {int64_t{2}, int64_t{5}}, "two"},
      {"empty method entry", "TGLib", "silent", {int64_t{1}}, std::nullopt},
      {"unknown method", "TGLib", "missing", {int64_t{16}}, std::nullopt},
      {"unknown class", "Other", "getInfo", {int64_t{16}}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(NativeBridge::CallStatic(c.className, c.method, c.args), c.answer) << c.what;
}

TEST_F(SimulatedPluginTest, RecordsEveryCallWithItsArgumentsInOrder) {
  const std::vector<NativeCall> calls = {
      {"TGLib", "getInfo", {int64_t{16}, std::string("a"), int64_t{-5}}},
      {"Unknown", "nothing", {}},
      {"TGLib", "onlyTwo", {std::string("b"), int64_t{2}}},
  };
  // Calls that the table does not cover are recorded just like the others.
  for (const NativeCall& c : calls) NativeBridge::CallStatic(c.className, c.method, c.args);
  EXPECT_EQ(mPlugin->Calls(), calls);
  mPlugin->ClearCalls();
  EXPECT_TRUE(mPlugin->Calls().empty());
  NativeBridge::CallStatic("TGLib", "getInfo", {int64_t{1}});
  ASSERT_EQ(mPlugin->Calls().size(), 1u);
}

TEST_F(SimulatedPluginTest, MatchingRepliesReachTheNamedObjectAtTheNextFrame) {
  NativeReceiver* receiver = Engine::GameObject::Create("_TGLibraryArbo_")->AddComponent<NativeReceiver>();
  Step();
  const int updatesBefore = receiver->updates;

  // Action 16 has both an answer and a reply. 99 takes the default answer but matches neither
  // getInfo reply, and ping has no entry under answers, yet its reply without an action is sent
  // for 5.
  EXPECT_EQ(NativeBridge::CallStatic("TGLib", "getInfo", {int64_t{16}}), "sixteen");
  EXPECT_EQ(NativeBridge::CallStatic("TGLib", "getInfo", {int64_t{99}}), "default");  // no reply for 99
  EXPECT_EQ(NativeBridge::CallStatic("TGLib", "ping", {int64_t{5}}), std::nullopt);   // a reply, no answer
  EXPECT_TRUE(receiver->received.empty());  // replies come later, not inside the call

  Step();
  ASSERT_EQ(receiver->received.size(), 2u);
  EXPECT_EQ(receiver->received[0].method, "Native_Callback");
  EXPECT_EQ(receiver->received[0].arg, "0#$#Y#$#16");
  EXPECT_EQ(receiver->received[1].method, "Native_Ping");
  for (auto& r : receiver->received) {
    EXPECT_EQ(r.updatesBefore, updatesBefore);  // at the start of the frame
    EXPECT_TRUE(r.onMainThread);
  }
  EXPECT_TRUE(LogOf(Engine::LogLevel::Warning).empty());
}

TEST_F(SimulatedPluginTest, ReplyToAMissingObjectIsDroppedWithAWarning) {
  // Nothing named _TGLibraryArbo_ exists in this test, so the lookup at the next frame fails.
  NativeBridge::CallStatic("TGLib", "getInfo", {int64_t{17}});
  Step();
  EXPECT_EQ(LogOf(Engine::LogLevel::Warning),
            std::vector<std::string>{"Native message to missing object _TGLibraryArbo_: Native_Callback"});
}

TEST_F(SimulatedPluginTest, LoadsATableFile) {
  WriteAppFile("native.json", kTable);
  auto plugin = SimulatedPlugin::LoadFile((mAppDir / "native.json").string());
  // This plug-in is not installed in the bridge, so the call goes to it directly.
  EXPECT_EQ(plugin->CallStatic({"TGLib", "getInfo", {int64_t{16}}}), "sixteen");
  EXPECT_TRUE(LogOf(Engine::LogLevel::Error).empty());
}

TEST_F(SimulatedPluginTest, MissingFileGivesAnEmptyTableWithAnInfoLine) {
  const std::string path = (mAppDir / "absent.json").string();
  auto plugin = SimulatedPlugin::LoadFile(path);
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(plugin->CallStatic({"TGLib", "getInfo", {int64_t{16}}}), std::nullopt);
  // A file that does not exist counts as a normal case and is told as information, not as an
  // error.
  ASSERT_EQ(LogOf(Engine::LogLevel::Info).size(), 1u);
  EXPECT_NE(LogOf(Engine::LogLevel::Info)[0].find(path), std::string::npos);
  EXPECT_TRUE(LogOf(Engine::LogLevel::Error).empty());
}

TEST_F(SimulatedPluginTest, UnusableFilesGiveAnEmptyTableAndAnErrorNamingTheFile) {
  // Broken syntax, no content, a valid document of the wrong type, and bytes that are not JSON.
  // The last needs its length given, as it begins with a NUL.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"truncated.json", R"({"answers": {"TGLib": {"getInfo": {"16": "sixteen")"},
      {"empty.json", ""},
      {"array.json", R"([{"answers": {}}])"},
      {"binary.json", std::string("\x00\xff\xfe{", 4)},
  };
  for (auto& [name, content] : files) {
    SCOPED_TRACE(name);
    // The log is emptied for each file so that exactly one error can be counted per file.
    ClearLog();
    WriteAppFile(name, content);
    const std::string path = (mAppDir / name).string();
    auto plugin = SimulatedPlugin::LoadFile(path);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->CallStatic({"TGLib", "getInfo", {int64_t{16}}}), std::nullopt);
    auto errors = LogOf(Engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(path), std::string::npos) << errors[0];
  }
  ClearLog();
  auto plugin = SimulatedPlugin::LoadFile(mAppDir.string());  // a folder, not a file
  EXPECT_EQ(plugin->CallStatic({"TGLib", "getInfo", {}}), std::nullopt);
  EXPECT_EQ(LogOf(Engine::LogLevel::Error).size(), 1u);
}

// Entries of the wrong shape are reported and skipped; the rest of the table works.
TEST_F(SimulatedPluginTest, BadEntriesAreSkippedWithAnErrorEach) {
  auto plugin = SimulatedPlugin::FromJson(json::parse(R"({
    "answers": {
      "Good": { "m": { "1": "one", "x1": "bad key", "2": 2, "*": "any" }, "bad": "not an object" },
      "BadClass": [1, 2]
    },
    "replies": [
      { "class": "Good", "method": "m", "message": "Native_Ping" },
      { "class": "Good", "method": "m", "object": "O", "message": "Native_Ping", "action": "1" },
      { "class": "Good", "method": "m", "object": "O", "message": "Native_Callback", "arg": 5 },
      "not an object",
      { "class": "Good", "method": "m", "object": "O", "message": "Native_Ping", "action": 1 }
    ]
  })"));
  // Four errors come from answers (the key x1, the number 2 as an answer, the entry bad, the array
  // BadClass) and four from replies (no object, an action as text, an arg as a number, an entry
  // that is plain text).
  EXPECT_EQ(LogOf(Engine::LogLevel::Error).size(), 8u);
  EXPECT_EQ(plugin->CallStatic({"Good", "m", {int64_t{1}}}), "one");
  // The entry for 2 was dropped altogether, so the default applies; a null answer would have
  // blocked it.
  EXPECT_EQ(plugin->CallStatic({"Good", "m", {int64_t{2}}}), "any");
  EXPECT_EQ(plugin->CallStatic({"Good", "bad", {}}), std::nullopt);

  // The object is created after the calls and still gets the reply, since its name is looked up
  // when the message is delivered.
  NativeReceiver* receiver = Engine::GameObject::Create("O")->AddComponent<NativeReceiver>();
  Step();
  ASSERT_EQ(receiver->received.size(), 1u);  // only the well-formed reply, for action 1
  EXPECT_EQ(receiver->received[0].method, "Native_Ping");
}

TEST_F(SimulatedPluginTest, ATableThatIsNotAnObjectAnswersNothing) {
  // A null table is reported as wrong too, with one error like the array and the text.
  for (const json& table : {json::array(), json("text"), json(nullptr)}) {
    ClearLog();
    auto plugin = SimulatedPlugin::FromJson(table);
    EXPECT_EQ(plugin->CallStatic({"TGLib", "getInfo", {}}), std::nullopt);
    EXPECT_EQ(LogOf(Engine::LogLevel::Error).size(), 1u);
  }
}

}  // namespace

namespace {

// The channel and ad classes of the plug-in, answered like any other: an
// answer of "" is an answer, a null one or an uncovered call is none.
TEST_F(SimulatedPluginTest, ChannelAndAdClassesTellNoAnswerFromEmpty) {
  mPlugin = SimulatedPlugin::FromJson(json::parse(R"({"answers": {
    "com.tavro.jni.ChannelUtils": {"android_call_action_return_string": {"1101": "Y", "1402": "", "1501": null}},
    "com.tavro.jni.AdUtils": {"android_call_action_void": {"*": "unused"}}}})"));
  // The bridge still holds the plug-in from SetUp, so the new one has to be installed as well.
  NativeBridge::SetPlugin(mPlugin);
  const std::string channel = "com.tavro.jni.ChannelUtils", method = "android_call_action_return_string";
  EXPECT_EQ(NativeBridge::CallStatic(channel, method, {int64_t{1101}, std::string()}), "Y");
  // Comparing with an optional that holds "" keeps the cases apart: 1402 gives an empty text,
  // while 1501 is null and 1502 has no entry, and both of those give nullopt.
  EXPECT_EQ(NativeBridge::CallStatic(channel, method, {int64_t{1402}, std::string()}), std::optional<std::string>(""));
  EXPECT_EQ(NativeBridge::CallStatic(channel, method, {int64_t{1501}, std::string()}), std::nullopt);
  EXPECT_EQ(NativeBridge::CallStatic(channel, method, {int64_t{1502}, std::string()}), std::nullopt);
  EXPECT_EQ(NativeBridge::CallStatic("com.tavro.jni.AdUtils", "android_call_action_void", {int64_t{2000}, std::string("5")}),
            "unused");
  EXPECT_EQ(mPlugin->Calls().size(), 5u);
  EXPECT_EQ(mPlugin->Calls().back(),
            (NativeCall{"com.tavro.jni.AdUtils", "android_call_action_void", {int64_t{2000}, std::string("5")}}));
}

TEST_F(SimulatedPluginTest, AnswersChangeWhileThePluginRunsAndTheRecordStays) {
  const std::vector<NativeValue> info = {int64_t{16}};
  EXPECT_EQ(NativeBridge::CallStatic("TGLib", "getInfo", info), "sixteen");
  struct Step {
    std::string className, method, key;
    std::optional<std::string> answer;
    std::vector<NativeValue> args;
    std::optional<std::string> expected;
  };
  // The steps build on one another, so their order matters. "0016" addresses the same entry as
  // "16", and its answer replaces the null of the step before. The last step adds a class and a
  // method that the table did not have.
  const std::vector<Step> steps = {
      {"TGLib", "getInfo", "16", "changed", info, "changed"},
      {"TGLib", "getInfo", "16", "", info, ""},
      {"TGLib", "getInfo", "16", std::nullopt, info, std::nullopt},
      {"TGLib", "getInfo", "0016", "padded", info, "padded"},
      {"TGLib", "getInfo", "*", "new default", {int64_t{99}}, "new default"},
      {"New", "method", "5", "made", {int64_t{5}}, "made"},
  };
  for (const Step& s : steps) {
    EXPECT_TRUE(mPlugin->SetAnswer(s.className, s.method, s.key, s.answer)) << s.key;
    EXPECT_EQ(NativeBridge::CallStatic(s.className, s.method, s.args), s.expected) << s.key;
  }
  // A key must be an integer or "*". A refused key changes nothing, so 16 still gives the answer
  // of the fourth step.
  EXPECT_FALSE(mPlugin->SetAnswer("TGLib", "getInfo", "sixteen", "x"));
  EXPECT_FALSE(mPlugin->SetAnswer("TGLib", "getInfo", "", "x"));
  EXPECT_EQ(NativeBridge::CallStatic("TGLib", "getInfo", info), "padded");
  // One call before the loop, one for each of the six steps and one after it make 8. SetAnswer is
  // not recorded and does not clear the record.
  EXPECT_EQ(mPlugin->Calls().size(), steps.size() + 2);
}

}  // namespace
