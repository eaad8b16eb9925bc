/*
 * Provides the overlay's commands, in two forms. Those without arguments are listed by Marked and
 * become buttons; they act by changing the overlay's fields. The others take one string and answer
 * with text built from the overlay's patterns. Those that parse input or load a scene run inside
 * Answer, which turns a thrown exception into an error text.
 */
#include "framework/debug/DaddyCommands.h"

#include <charconv>
#include <exception>
#include <stdexcept>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/storage/PlayerPrefs.h"

namespace ArboToolBag::WhoIsYourDaddy {

namespace {

// The pattern must contain "{0}": without it find gives npos and replace throws. Only the first
// occurrence is filled.
std::string Framed(const char* pattern, const std::string& text) {
  std::string p = pattern;
  return p.replace(p.find("{0}"), 3, text);
}

// A failed command fills the error pattern with its message in both places.
std::string Failed(const std::string& message) {
  std::string p = Daddy::ERROR;
  p.replace(p.find("{0}"), 3, message);
  p.replace(p.find("{1}"), 3, message);
  return p;
}

// Splits at the first comma, so "a,b,c" gives the key "a" and the value "b,c". Spaces are kept as
// part of the key or value.
std::pair<std::string, std::string> KeyAndValue(const std::string& arg) {
  const size_t comma = arg.find(',');
  if (comma == std::string::npos) throw std::invalid_argument("Expected a key, a comma and a value: " + arg);
  return {arg.substr(0, comma), arg.substr(comma + 1)};
}

template <class N>
N Number(const std::string& text) {
  N value{};
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The whole text must be one number that fits the type: "12x" stops before its end, " 5" fails
  // on the space and 3000000000 is out of range for a 32-bit int. All three throw.
  if (ec != std::errc() || ptr != end) throw std::invalid_argument("Not a number: " + text);
  return value;
}

// Catches what derives from std::exception, so the parsing helpers can simply throw and the caller
// still gets a string.
template <class F>
std::string Answer(F&& run) {
  try {
    return run();
  } catch (const std::exception& e) {
    return Failed(e.what());
  }
}

std::string Changed(const std::string& key, const std::string& before, const std::string& after) {
  return Framed(Daddy::MSG, key + " : " + before + " --> " + after);
}

}  // namespace

void DaddyCommands::ShowLogWindow() {
  if (Daddy* d = Daddy::Instance()) d->OpenOrCloseWindow(true);
}

// Clearing isOpen stops all drawing but leaves isLogWindowOpen as it is, so the overlay comes back
// with the window it last had.
void DaddyCommands::HideMainWindow() {
  if (Daddy* d = Daddy::Instance()) d->isOpen = false;
}

// Each label becomes a button, in this order. An entry needs an operation without arguments or
// result; CollectCommands skips one that has no invoker.
std::vector<DaddyCommandMethod> DaddyCommands::Marked() {
  return {
      {"DaddyCommands", "ShowLogWindow", {"Show log window"}, &DaddyCommands::ShowLogWindow},
      {"DaddyCommands", "HideMainWindow", {"Hide This"}, &DaddyCommands::HideMainWindow},
  };
}

std::string DaddyCommands::LoadScene(const std::string& sceneName) {
  return Answer([&] {
    Engine::SceneManager::LoadScene(sceneName);
    // Tells only that the call returned without throwing.
    return std::string(Daddy::DONE);
  });
}

std::string DaddyCommands::ShowPlayingSound(const std::string&) {
  std::string out = Framed(Daddy::MSG, "Audios:\n");
  for (Engine::AudioSource* source : Engine::GameObject::FindObjectsOfType<Engine::AudioSource>()) {
    // A source without a clip has no name to show and is left out; one with a clip is listed
    // whether it plays or not.
    if (!source->clip) continue;
    out += Framed(Daddy::MSG_1, "[ " + source->clip->GetName() + " ] is " + (source->isPlaying() ? "" : " NOT ") +
                                    " playing\n");
  }
  return out;
}

std::string DaddyCommands::CheckGameObjectExist(const std::string&) { return Daddy::DONE; }

std::string DaddyCommands::WriteKeyStringValue(const std::string& keyAndValue) {
  return Answer([&] {
    const auto [key, value] = KeyAndValue(keyAndValue);
    // The old value is read before it is overwritten, for the answer: "name,new" over a stored
    // "old" gives ">> name : old --> new".
    const std::string before = Engine::PlayerPrefs::GetString(key);
    Engine::PlayerPrefs::SetString(key, value);
    Engine::PlayerPrefs::Save();
    return Changed(key, before, value);
  });
}

std::string DaddyCommands::WriteKeyIntValue(const std::string& keyAndValue) {
  return Answer([&] {
    const auto [key, text] = KeyAndValue(keyAndValue);
    // Parsed before the store is touched, so a text that is not a number changes nothing and comes
    // back as an error.
    const int value = Number<int>(text);
    const int before = Engine::PlayerPrefs::GetInt(key);
    Engine::PlayerPrefs::SetInt(key, value);
    Engine::PlayerPrefs::Save();
    return Changed(key, Engine::Format::Int(before), Engine::Format::Int(value));
  });
}

std::string DaddyCommands::WriteKeyFloatValue(const std::string& keyAndValue) {
  return Answer([&] {
    const auto [key, text] = KeyAndValue(keyAndValue);
    const float value = Number<float>(text);
    const float before = Engine::PlayerPrefs::GetFloat(key);
    Engine::PlayerPrefs::SetFloat(key, value);
    // Saved at once, so the change does not wait for a later save.
    Engine::PlayerPrefs::Save();
    return Changed(key, Engine::Format::Float(before), Engine::Format::Float(value));
  });
}

}  // namespace ArboToolBag::WhoIsYourDaddy
