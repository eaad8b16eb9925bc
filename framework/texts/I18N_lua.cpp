/*
 * Exposes the text lookup and the word row type to Lua; the lookup functions go through LiveCall,
 * while the row is plain data that scripts can build and edit.
 */
#include "framework/texts/I18N.h"

#include <optional>
#include <string>

#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"
#include "engine/ui/text/Font.h"
#include "framework/FrameworkLua.h"

void BindI18NLua(Engine::Lua::LuaEnv& env) {
  Engine::Lua::ClassBinder<WordPair>(env, "WordPair")
      .Constructor([](std::optional<std::string> key, std::optional<std::string> en, std::optional<std::string> zh) {
        // Omitted arguments become empty strings, so a row can be created bare and filled through
        // its fields.
        return WordPair(key.value_or(""), en.value_or(""), zh.value_or(""));
      })
      .Field("key", &WordPair::key)
      .Field("en", &WordPair::en)
      .Field("zh", &WordPair::zh);
  // The table, the fonts and the settings are the running app's.
  using Engine::Lua::LiveCall;
  // isChinese is bound with a getter alone, as the language follows the channel.
  Engine::Lua::ClassBinder<I18N>(env, "I18N")
      .Function("Get", &LiveCall<&I18N::Get>::Call)
      .StaticProperty("isChinese", &LiveCall<&I18N::isChinese>::Call)
      .Function("Font", &LiveCall<&I18N::Font>::Call)
      .Function("GetRandomPromoteGame", &LiveCall<&I18N::GetRandomPromoteGame>::Call);
}
