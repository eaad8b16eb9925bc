// Packages of the HTTP session layer: JSON hooks and the text conversions.
#include <functional>
#include <stdexcept>
#include <string>

#include "framework/net/HttpSendPackage.h"
#include "framework/net/SocketPackage.h"
#include "tests/support/TestEngine.h"

namespace {

using TAVRO::INetPackage;

class HttpPackagesTest : public ArboTest::TestEngine {};

// Reads its one field from JSON; overriding the JSON form only, as packages do.
class NamePackage : public TAVRO::HttpSendPackage {
 public:
  using INetPackage::SerializeFromJson;
  // Declaring this overload would hide the inherited text overload, so the using line above keeps
  // both callable. The text form parses first and then reaches this override by virtual dispatch.
  // A missing "name" makes at() throw.
  void SerializeFromJson(const nlohmann::json& data) override {
    ++reads;
    name = data.at("name").get<std::string>();
  }
  std::string name;
  // Tells a parse that never got here apart from one that left the name unchanged.
  int reads = 0;
};

TEST_F(HttpPackagesTest, DefaultsAndTheJsonHooks) {
  TAVRO::HttpSendPackage send;
  EXPECT_EQ(send.MessageAPI, "Unknown");
  EXPECT_EQ(send.RelevantRevPackage, nullptr);
  EXPECT_TRUE(send.ToJson().is_null());
  TAVRO::SocketPackage socket;
  EXPECT_TRUE(socket.ToJson().is_null());
  // The base reads text and does nothing with it.
  EXPECT_TRUE(socket.SerializeFromJson(std::string(R"({"a":1})")));

  NamePackage package;
  INetPackage& base = package;
  // Called through the base reference, so the result shows that the text form dispatches to the
  // package's own JSON form.
  EXPECT_TRUE(base.SerializeFromJson(std::string(R"({"name":"ok"})")));
  EXPECT_EQ(package.name, "ok");
  EXPECT_EQ(package.reads, 1);

  // Not JSON: logged by length, the JSON form is not reached, the text never logged.
  EXPECT_FALSE(package.SerializeFromJson(std::string("{\"name\": \"dev-7f3a9c\"")));
  EXPECT_EQ(package.reads, 1);
  // The closing brace is missing, which makes the text invalid. Its length is 9 bytes up to the
  // opening quote of the value plus 12 for the quoted value, 21 in all.
  EXPECT_TRUE(LogContains("INetPackage.SerializeFromJson: the text (21 bytes) is not JSON"));
  EXPECT_FALSE(LogContains("dev-7f3a9c"));
}

TEST_F(HttpPackagesTest, TextConversionsParseTheStandardWayAndThrowOnBadText) {
  const TAVRO::StringConvertPackege p;
  EXPECT_EQ(p.To_string(" as is "), " as is ");
  EXPECT_EQ(p.To_int(" 42 "), 42);
  EXPECT_EQ(p.To_int("+7"), 7);
  // The smallest 32-bit value is accepted, while 2147483648 in the table below is one past the
  // largest and throws.
  EXPECT_EQ(p.To_int("-2147483648"), -2147483648LL);
  EXPECT_EQ(p.To_long("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(p.To_byte("255"), 255);
  // A minus sign alone does not fail a byte: the value counts, so "-0" is 0 while "-1" is out of
  // range.
  EXPECT_EQ(p.To_byte("-0"), 0);
  EXPECT_DOUBLE_EQ(p.To_double("1.5e3"), 1500.0);
  EXPECT_DOUBLE_EQ(p.To_double("-0.25"), -0.25);
  EXPECT_FLOAT_EQ(p.To_float("0.1"), 0.1f);
  EXPECT_TRUE(p.To_bool("TRUE"));
  EXPECT_FALSE(p.To_bool(" false "));

  // Format stands for std::invalid_argument, text that is not such a value at all; Range stands
  // for std::out_of_range, a well-formed number the type cannot hold.
  enum class Throws { Format, Range };
  const struct {
    const char* what;
    // Wrapping the conversion delays it until EXPECT_THROW runs it; called while the table is
    // built, the exception would escape the test.
    std::function<void()> convert;
    Throws kind;
  } cases[] = {
      {"int with letters", [&] { p.To_int("4x"); }, Throws::Format},
      {"int empty", [&] { p.To_int("  "); }, Throws::Format},
      {"int decimal", [&] { p.To_int("1.5"); }, Throws::Format},
      {"int two signs", [&] { p.To_int("+-1"); }, Throws::Format},
      {"int too big", [&] { p.To_int("2147483648"); }, Throws::Range},
      {"long too big", [&] { p.To_long("9223372036854775808"); }, Throws::Range},
      {"byte too big", [&] { p.To_byte("256"); }, Throws::Range},
      {"byte negative", [&] { p.To_byte("-1"); }, Throws::Range},
      {"double words", [&] { p.To_double("abc"); }, Throws::Format},
      {"double trailing", [&] { p.To_double("1.0 px"); }, Throws::Format},
      {"float too big", [&] { p.To_float("1e39"); }, Throws::Range},
      {"bool other word", [&] { p.To_bool("yes"); }, Throws::Format},
      {"bool number", [&] { p.To_bool("1"); }, Throws::Format},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.kind == Throws::Format)
      EXPECT_THROW(c.convert(), std::invalid_argument);
    else
      EXPECT_THROW(c.convert(), std::out_of_range);
  }
  // The message names the operation but not the text, which may carry an id.
  try {
    p.To_int("dev-7f3a9c");
    // Reached only if the conversion returns. Without it, a missing exception would let the test
    // pass unnoticed.
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()), "StringConvertPackege.To_int: the text (10 characters) is not a whole number");
  }
}

}  // namespace
