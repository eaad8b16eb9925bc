#pragma once
// HTTP dates (Last-Modified, If-Modified-Since), independent of the locale.
#include <ctime>
#include <optional>
#include <string>

namespace Engine::HttpDate {

// "Sun, 06 Nov 1994 08:49:37 GMT" of a UTC second (years below 1000 padded to 4 digits).
std::string Format(time_t utc);
// Any of the three date forms of HTTP/1.1; none when the text is none of them.
std::optional<time_t> Parse(const std::string& text);
// A conditional GET: the file (modified at that UTC second) is not newer than
// the If-Modified-Since text; false for an unreadable date.
bool NotModifiedSince(time_t modified, const std::string& ifModifiedSince);

}  // namespace Engine::HttpDate
