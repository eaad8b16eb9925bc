#pragma once
// Whether a URL may deliver what leads to code: scripts, hot-fix commands and the
// addresses content is fetched from. Only https (its certificate checked against the
// standard store) or plain http from this machine qualify. Decided from the URL alone,
// before anything connects.
#include <string>

namespace Engine::UrlTrust {

// The loopback names: "127.0.0.1", "localhost" and "::1" (also as "[::1]").
bool IsLoopbackHost(const std::string& host);
// "" when the URL is trusted; otherwise why not, for the log.
std::string Check(const std::string& url);
inline bool IsTrusted(const std::string& url) { return Check(url).empty(); }
// The rule as the log states it.
inline constexpr const char* kRule = "https, or http from a loopback host (127.0.0.1, localhost, ::1)";

}  // namespace Engine::UrlTrust
