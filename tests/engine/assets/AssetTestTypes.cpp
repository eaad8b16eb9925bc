/*
 * Defines the field tables of the test components and settings, the hook log, and the fixture's
 * helpers for making images and counting errors. AssetFixture::SetUp registers the types, so that
 * the JSON a test writes can name them, then empties the hook log. As objects wake, Probe and
 * Mover append to that one log, and tests read it back to check which hooks ran and in what order.
 * Each table is built once, on the first call of its StaticType.
 */
#include "tests/engine/assets/AssetTestTypes.h"

#include <stb/stb_image_write.h>

#include "engine/core/GameObject.h"
#include "engine/core/MathFields.h"

namespace AssetTest {

// The list lives until the process ends and is shared by the tests run in it, which is why SetUp
// empties it.
std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

const Engine::TypeInfo& Probe::StaticType() {
  static const auto& t = Engine::TypeBuilder<Probe>("Probe").Field("value", &Probe::value).Done();
  return t;
}

void Probe::Awake() { Events().push_back("Awake " + gameObject()->GetName() + " Probe"); }
void Probe::OnEnable() { Events().push_back("Enable " + gameObject()->GetName() + " Probe"); }

// The strings are the keys a template's fields must use. The four AtAwake members are left out, so
// a template cannot set them.
const Engine::TypeInfo& Mover::StaticType() {
  static const auto& t = Engine::TypeBuilder<Mover>("Mover")
                             .Field("speed", &Mover::speed)
                             .Field("count", &Mover::count)
                             .Field("flag", &Mover::flag)
                             .Field("label", &Mover::label)
                             .Field("size", &Mover::size)
                             .Field("direction", &Mover::direction)
                             .Field("box", &Mover::box)
                             .Field("turn", &Mover::turn)
                             .Field("tint", &Mover::tint)
                             .Field("steps", &Mover::steps)
                             .Field("target", &Mover::target)
                             .Field("probe", &Mover::probe)
                             .Field("anchor", &Mover::anchor)
                             .Field("links", &Mover::links)
                             .Field("text", &Mover::text)
                             .Field("picture", &Mover::picture)
                             .Field("spawn", &Mover::spawn)
                             .Done();
  return t;
}

// Takes a snapshot, so a test can tell a field set before Awake from one set later. speedAtAwake
// starts at -1, so a Mover that never woke differs from one that woke with speed 0.
void Mover::Awake() {
  Events().push_back("Awake " + gameObject()->GetName() + " Mover");
  speedAtAwake = speed;
  targetAtAwake = static_cast<bool>(target);
  probeAtAwake = static_cast<bool>(probe);
  textAtAwake = text != nullptr;
}
void Mover::OnEnable() { Events().push_back("Enable " + gameObject()->GetName() + " Mover"); }

const Engine::TypeInfo& GameSettings::StaticType() {
  static const auto& t = Engine::TypeBuilder<GameSettings>("GameSettings")
                             .Field("title", &GameSettings::title)
                             .Field("level", &GameSettings::level)
                             .Field("names", &GameSettings::names)
                             .Field("tint", &GameSettings::tint)
                             .Field("notes", &GameSettings::notes)
                             .Field("next", &GameSettings::next)
                             .Done();
  return t;
}

const Engine::TypeInfo& OtherSettings::StaticType() {
  static const auto& t = Engine::TypeBuilder<OtherSettings>("OtherSettings").Field("x", &OtherSettings::x).Done();
  return t;
}

void AssetFixture::SetUp() {
  TestEngine::SetUp();
  // Templates find types by name only once they are registered.
  Probe::StaticType();
  Mover::StaticType();
  GameSettings::StaticType();
  OtherSettings::StaticType();
  Events().clear();
}

namespace {
// stb may hand over an image in several pieces, so each is added to the end of the caller's
// string, passed as context.
void Append(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}
}  // namespace

std::string AssetFixture::Png(int w, int h, const std::vector<uint8_t>& rgba) {
  std::string out;
  // Rows have no padding: the stride is w * 4 and rgba must hold w * h * 4 bytes, 4 for a 1 x 1
  // image.
  stbi_write_png_to_func(Append, &out, w, h, 4, rgba.data(), w * 4);
  return out;
}

std::string AssetFixture::Jpg(int w, int h) {
  std::vector<uint8_t> rgb(static_cast<size_t>(w * h * 3), 128);
  std::string out;
  stbi_write_jpg_to_func(Append, &out, w, h, 3, rgb.data(), 90);
  return out;
}

// A line counts once however often the texts occur in it; with no texts, every error line counts.
int AssetFixture::ErrorsWith(const std::vector<std::string>& texts) const {
  int n = 0;
  for (auto& line : LogOf(Engine::LogLevel::Error)) {
    bool all = true;
    for (auto& t : texts) all = all && line.find(t) != std::string::npos;
    if (all) ++n;
  }
  return n;
}

}  // namespace AssetTest
