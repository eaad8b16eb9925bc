/*
 * Parses template text into a JSON tree and wraps it, unchanged, in an asset that keeps the source
 * name for later error logs. Only the outermost shape is checked; the contents are first judged
 * when objects are made from them.
 */
#include "engine/assets/GameObjectTemplate.h"

#include "engine/core/Log.h"

namespace Engine {

const TypeInfo& GameObjectTemplate::StaticType() {
  static const TypeInfo& t = TypeBuilder<GameObjectTemplate>("GameObjectTemplate").Done();
  return t;
}

GameObjectTemplate::GameObjectTemplate(std::string name, nlohmann::json root, std::string source)
    : mRoot(std::move(root)), mSource(std::move(source)) {
  SetName(name);
}

std::shared_ptr<GameObjectTemplate> GameObjectTemplate::Parse(const std::string& name, const std::string& text,
                                                              const std::string& source) {
  nlohmann::json root;
  try {
    // parse throws on bad syntax, which becomes a log entry and null here.
    root = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    Log::Error("Cannot read \"" + Log::Quote(source) + "\": " + Log::Quote(e.what()));
    return nullptr;
  }
  if (!root.is_object()) {
    Log::Error("Cannot read \"" + Log::Quote(source) + "\": the top level must be an object");
    return nullptr;
  }
  return std::make_shared<GameObjectTemplate>(name, std::move(root), source);
}

}  // namespace Engine
