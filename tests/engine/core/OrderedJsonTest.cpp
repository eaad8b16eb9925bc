// ParseOrderedJson answers what nlohmann::ordered_json::parse answers, for large objects too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Format.h"
#include "engine/core/OrderedJson.h"

namespace {

using Json = nlohmann::ordered_json;

// Either the value's compact text or the exception's text.
std::string Outcome(const std::string& text, Json (*parse)(const std::string&)) {
  // The prefix names the kind of outcome, so a value cannot equal an error and two exception types
  // with the same text still differ. The library's own exceptions derive from std::exception, so
  // their handlers must stand before the general one.
  try {
    return "value " + parse(text).dump();
  } catch (const Json::parse_error& e) {
    return std::string("parse_error ") + e.what();
  } catch (const Json::out_of_range& e) {
    return std::string("out_of_range ") + e.what();
  } catch (const std::exception& e) {
    return std::string("other ") + e.what();
  }
}

Json Reference(const std::string& text) { return Json::parse(text); }
Json Linear(const std::string& text) { return Engine::ParseOrderedJson(text); }

// An object of n keys "k0".."k{n-1}" in a scrambled order, each named once more at the end.
std::string ManyKeys(int n) {
  std::string text = "{";
  for (int i = 0; i < n; ++i) {
    // 7919 is prime, so unless n is a multiple of it the products reach 0 to n-1 once each: with n
    // = 5000, i = 1 gives k2919 and i = 2 gives k838. The largest product here, 4999 * 7919 =
    // 39587081, fits an int.
    const int k = (i * 7919) % n;
    // The inner object names v twice, so the array [k] has to replace the number i.
    text += "\"k" + Engine::Format::Int(k) + "\":{\"v\":" + Engine::Format::Int(i) + ",\"v\":[" +
            Engine::Format::Int(k) + "]},";
  }
  // k0, k3, k6 and so on come a second time, now with a string in place of an object.
  for (int k = 0; k < n; k += 3) text += "\"k" + Engine::Format::Int(k) + "\":\"again\",";
  text += "\"last\":null}";
  return text;
}

TEST(OrderedJson, AnswersAsTheLibraryParser) {
  const std::vector<std::string> texts = {
      R"({"b":1,"a":2,"c":{"z":true,"y":[1,2.5,-3,"x",null,{}]}})",
      R"({"a":1,"b":2,"a":3})",
      R"({"a":{"x":1},"a":[2],"b":{"a":1,"a":{"deep":"er"}}})",
      R"([{"k":1},{"k":2,"k":null}])",
      "\xEF\xBB\xBF{\"mark\":1}",
      R"("just text")",
      "18446744073709551615",
      "-9223372036854775808",
      "1e10",
      " \n\t[]\n",
      "",
      "{",
      R"({"a":1,})",
      R"({"a":1} trailing)",
      "1e999",
      R"({"a":"\ud800"})",
      "\"\xFF\"",
      R"([1,2,)",
      R"({"a" 1})",
      R"(// comment
{})",
      ManyKeys(15),
      ManyKeys(16),
      ManyKeys(17),
      ManyKeys(5000),
  };
  // The generated texts are long, so a failure message shows the first 80 characters.
  for (const std::string& text : texts)
    EXPECT_EQ(Outcome(text, &Linear), Outcome(text, &Reference)) << text.substr(0, 80);
}

TEST(OrderedJson, KeepsTheFileOrderOfALargeTable) {
  const Json j = Engine::ParseOrderedJson(ManyKeys(5000));
  // 5000 distinct keys plus "last"; the repeats add no entries.
  ASSERT_EQ(j.size(), 5001u);
  auto it = j.begin();
  for (int i = 0; i < 5000; ++i, ++it) {
    const int k = (i * 7919) % 5000;
    ASSERT_EQ(it.key(), "k" + Engine::Format::Int(k));
    // A repeated key keeps its first place and takes the last value.
    if (k % 3 == 0) EXPECT_EQ(it.value(), "again");
    else EXPECT_EQ(it.value(), Json::parse("{\"v\":[" + Engine::Format::Int(k) + "]}"));
  }
  EXPECT_EQ(it.key(), "last");
}

}  // namespace
