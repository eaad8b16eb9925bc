#pragma once
// Text put into Lua source as a string literal.
#include <string>
#include <string_view>

// The text between quote characters (' or "), with backslashes, the quote,
// line breaks and every other control byte escaped, so the literal reads back
// as exactly the text and nothing of it runs as code.
std::string LuaStringLiteral(std::string_view text, char quote = '"');
