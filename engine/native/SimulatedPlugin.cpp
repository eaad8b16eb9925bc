/*
 * Plays the part of a native plug-in from a JSON table. Loading checks the table piece by piece
 * and drops bad entries with an error log, so the rest stays usable. Each static call is recorded,
 * answered by class, method and first integer argument, and then triggers the matching replies
 * through NativeBridge. Answers and recorded calls change while calls run and share a mutex;
 * replies are filled in only during parsing, before the plug-in is handed out, and are read
 * without it.
 */
#include "engine/native/SimulatedPlugin.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/native/NativeBridge.h"

namespace Engine {
namespace {

using nlohmann::json;

void TableError(const std::string& source, const std::string& problem) {
  Log::Error("Simulated plug-in table " + source + ": " + problem);
}

// Text arguments are skipped, not treated as a stop: ("a", 7, 9) gives 7. None when there is no
// integer among them.
std::optional<int64_t> FirstInt(const std::vector<NativeValue>& args) {
  for (const NativeValue& v : args)
    if (const int64_t* i = std::get_if<int64_t>(&v)) return *i;
  return std::nullopt;
}

// Answer keys are decimal integers ("016" is 16) or "*".
std::optional<std::string> AnswerKey(const std::string& key) {
  if (key == "*") return key;
  long long n = 0;
  // Writing the parsed number back out gives each integer one spelling, the same one CallStatic
  // builds with Format::Int. Without it, an answer stored under "016" would not be found for the
  // argument 16.
  if (!Format::TryParseInt(key, n)) return std::nullopt;
  return Format::Int(n);
}

// The pointer refers to the string inside the entry, so it is valid only while that JSON lives
// unchanged. Null means the field is absent or not text.
const std::string* StringField(const json& entry, const char* name) {
  auto it = entry.find(name);
  return it != entry.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

}  // namespace

std::shared_ptr<SimulatedPlugin> SimulatedPlugin::LoadFile(const std::string& path) {
  std::error_code ec;
  // With an error code, exists does not throw; a path that cannot be examined yields false and is
  // handled as a missing file.
  if (!std::filesystem::exists(path, ec)) {
    Log::Info("Simulated plug-in table " + path + " not found; every native call answers nothing");
    return std::make_shared<SimulatedPlugin>();
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    TableError(path, "cannot be read; every native call answers nothing");
    return std::make_shared<SimulatedPlugin>();
  }
  std::stringstream text;
  text << in.rdbuf();
  json table;
  try {
    table = json::parse(text.str());
  } catch (const json::exception& e) {
    TableError(path, std::string("is not valid JSON (") + e.what() + "); every native call answers nothing");
    return std::make_shared<SimulatedPlugin>();
  }
  return Parse(table, path);
}

std::shared_ptr<SimulatedPlugin> SimulatedPlugin::FromJson(const json& table) { return Parse(table, "(in memory)"); }

std::shared_ptr<SimulatedPlugin> SimulatedPlugin::Parse(const json& table, const std::string& source) {
  auto plugin = std::make_shared<SimulatedPlugin>();
  if (!table.is_object()) {
    TableError(source, "is not a JSON object; every native call answers nothing");
    return plugin;
  }
  // The two sections are independent: either may be absent, and a malformed one is logged without
  // losing the other.
  if (auto it = table.find("answers"); it != table.end()) plugin->ParseAnswers(*it, source);
  if (auto it = table.find("replies"); it != table.end()) plugin->ParseReplies(*it, source);
  return plugin;
}

void SimulatedPlugin::ParseAnswers(const json& answers, const std::string& source) {
  if (!answers.is_object()) return TableError(source, "\"answers\" is not an object; ignored");
  for (auto& [className, methods] : answers.items()) {
    if (!methods.is_object()) {
      TableError(source, "answers of " + className + " are not an object; ignored");
      continue;
    }
    for (auto& [method, byAction] : methods.items()) {
      const std::string where = className + "." + method;
      if (!byAction.is_object()) {
        TableError(source, "answers of " + where + " are not an object; ignored");
        continue;
      }
      // Created before the keys are checked. If they are all rejected the map stays empty, and a
      // lookup ends with no answer just as for an unknown method.
      MethodAnswers& out = mAnswers[className][method];
      for (auto& [key, answer] : byAction.items()) {
        std::optional<std::string> normal = AnswerKey(key);
        if (!normal) {
          TableError(source, "answer key \"" + key + "\" of " + where +
                     " is neither a decimal integer nor \"*\"; ignored");
        } else if (answer.is_string()) {
          // Keys that normalise alike share a slot and the last one wins. The JSON object iterates
          // in sorted key order, so with both "016" and "16" present the answer of "16" remains.
          out[*normal] = answer.get<std::string>();
        } else if (answer.is_null()) {
          // A stored null differs from a missing key: it is found by the lookup, so this number
          // answers nothing even when "*" has a text.
          out[*normal] = std::nullopt;
        } else {
          TableError(source, "answer \"" + key + "\" of " + where + " is neither text nor null; ignored");
        }
      }
    }
  }
}

void SimulatedPlugin::ParseReplies(const json& replies, const std::string& source) {
  if (!replies.is_array()) return TableError(source, "\"replies\" is not an array; ignored");
  for (size_t i = 0; i < replies.size(); ++i) {
    const json& entry = replies[i];
    const std::string where = "reply " + Format::UInt(i);
    if (!entry.is_object()) {
      TableError(source, where + " is not an object; ignored");
      continue;
    }
    const std::string* cls = StringField(entry, "class");
    const std::string* method = StringField(entry, "method");
    const std::string* object = StringField(entry, "object");
    const std::string* message = StringField(entry, "message");
    if (!cls || !method || !object || !message) {
      TableError(source, where + " needs text \"class\", \"method\", \"object\" and \"message\"; ignored");
      continue;
    }
    Reply reply{*cls, *method, std::nullopt, *object, *message, std::nullopt};
    if (auto a = entry.find("action"); a != entry.end() && !a->is_null()) {
      // Only JSON integers pass; 16.0 is a floating-point number and drops the whole reply.
      if (!a->is_number_integer()) {
        TableError(source, where + " has an \"action\" that is not an integer; ignored");
        continue;
      }
      reply.action = a->get<int64_t>();
    }
    if (auto a = entry.find("arg"); a != entry.end() && !a->is_null()) {
      if (!a->is_string()) {
        TableError(source, where + " has an \"arg\" that is not text; ignored");
        continue;
      }
      reply.arg = a->get<std::string>();
    }
    // Reached only after every field passed, so no half-filled reply is kept. The table's order is
    // preserved and is the order of sending.
    mReplies.push_back(std::move(reply));
  }
}

std::optional<std::string> SimulatedPlugin::CallStatic(const NativeCall& call) {
  const std::optional<int64_t> action = FirstInt(call.args);
  std::optional<std::string> answer;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mCalls.push_back(call);
    if (auto c = mAnswers.find(call.className); c != mAnswers.end()) {
      if (auto m = c->second.find(call.method); m != c->second.end()) {
        const MethodAnswers& byAction = m->second;
        // The exact number is tried first, then "*". With keys "16" and "*", argument 16 takes the
        // first, while 17 or a call without an integer takes the second.
        auto hit = action ? byAction.find(Format::Int(*action)) : byAction.end();
        if (hit == byAction.end()) hit = byAction.find("*");
        if (hit != byAction.end()) answer = hit->second;
      }
    }
  }

  // Runs after the lock is released, so the mutex is not held while calling into NativeBridge.
  // Every matching reply is sent, not just the first.
  for (const Reply& r : mReplies) {
    if (r.className != call.className || r.method != call.method) continue;
    // Compares optionals: a reply bound to an action also skips calls that carry no integer, since
    // an empty optional never equals a set one.
    if (r.action && r.action != action) continue;
    if (r.arg) NativeBridge::SendToEngine(r.object, r.message, *r.arg);
    else NativeBridge::SendToEngineNoArg(r.object, r.message);
  }
  return answer;
}

// The key is normalised as in the table, so setting "016" replaces the answer of "16". Classes and
// methods the table lacks are created on the way.
bool SimulatedPlugin::SetAnswer(const std::string& className, const std::string& method, const std::string& key,
                                std::optional<std::string> answer) {
  std::optional<std::string> normal = AnswerKey(key);
  if (!normal) return false;
  std::lock_guard<std::mutex> lock(mMutex);
  mAnswers[className][method][*normal] = std::move(answer);
  return true;
}

// Copies the list under the lock, so the caller can walk it while other threads go on making
// calls.
std::vector<NativeCall> SimulatedPlugin::Calls() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mCalls;
}

void SimulatedPlugin::ClearCalls() {
  std::lock_guard<std::mutex> lock(mMutex);
  mCalls.clear();
}

}  // namespace Engine
