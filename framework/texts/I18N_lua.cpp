#include "framework/texts/I18N.h"

#include <optional>
#include <string>

#include "engine/lua/ClassBinder.h"
#include "engine/ui/text/Font.h"
#include "framework/FrameworkLua.h"

void BindI18NLua(Engine::Lua::LuaEnv& env) {
  Engine::Lua::ClassBinder<WordPair>(env, "WordPair")
      .Constructor([](std::optional<std::string> key, std::optional<std::string> en, std::optional<std::string> zh) {
        return WordPair(key.value_or(""), en.value_or(""), zh.value_or(""));
      })
      .Field("key", &WordPair::key)
      .Field("en", &WordPair::en)
      .Field("zh", &WordPair::zh);
  Engine::Lua::ClassBinder<I18N>(env, "I18N")
      .Function("Get", &I18N::Get)
      .StaticProperty("isChinese", &I18N::isChinese)
      .Function("Font", &I18N::Font)
      .Function("GetRandomPromoteGame", &I18N::GetRandomPromoteGame);
}
