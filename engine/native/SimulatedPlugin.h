#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/native/NativePlugin.h"

namespace Engine {

// A stand-in for the platform plug-in: answers static calls from a JSON table
// (see docs/formats.md, "Simulated plug-in table"), records every call, and
// sends the table's replies back through NativeBridge::SendToEngine, so they
// arrive at the start of the next frame as a real plug-in's would.
class SimulatedPlugin : public NativePlugin {
 public:
  // A missing file gives an empty table (info log); a malformed one an empty
  // table and an error log naming the file.
  static std::shared_ptr<SimulatedPlugin> LoadFile(const std::string& path);
  static std::shared_ptr<SimulatedPlugin> FromJson(const nlohmann::json& table);

  std::optional<std::string> CallStatic(const NativeCall& call) override;

  // Changes one answer while the plug-in runs (a channel switching its language):
  // key is a decimal integer or "*", as in the table; none makes it answer nothing.
  // False (nothing changed) for any other key.
  bool SetAnswer(const std::string& className, const std::string& method, const std::string& key,
                 std::optional<std::string> answer);

  std::vector<NativeCall> Calls() const;
  void ClearCalls();

 private:
  struct Reply {
    std::string className, method;
    std::optional<int64_t> action;  // matches any call when absent
    std::string object, message;
    std::optional<std::string> arg;  // sent without argument when absent
  };
  // By the first integer argument in decimal, "*" for any other; null answers nothing.
  using MethodAnswers = std::map<std::string, std::optional<std::string>>;

  static std::shared_ptr<SimulatedPlugin> Parse(const nlohmann::json& table, const std::string& source);
  void ParseAnswers(const nlohmann::json& answers, const std::string& source);
  void ParseReplies(const nlohmann::json& replies, const std::string& source);

  std::vector<Reply> mReplies;

  mutable std::mutex mMutex;  // guards mAnswers and mCalls: plug-in calls may come from workers
  std::map<std::string, std::map<std::string, MethodAnswers>> mAnswers;  // class -> method
  std::vector<NativeCall> mCalls;
};

}  // namespace Engine
