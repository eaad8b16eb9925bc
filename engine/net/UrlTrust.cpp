#include "engine/net/UrlTrust.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

namespace Engine::UrlTrust {

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return text;
}

// One part of a parsed URL; "" when it has none.
std::string Part(CURLU* url, CURLUPart part) {
  char* value = nullptr;
  if (curl_url_get(url, part, &value, 0) != CURLUE_OK || !value) return "";
  std::string text(value);
  curl_free(value);
  return text;
}

}  // namespace

bool IsLoopbackHost(const std::string& host) {
  const std::string name = Lower(host);
  return name == "127.0.0.1" || name == "localhost" || name == "::1" || name == "[::1]";
}

std::string Check(const std::string& url) {
  for (unsigned char c : url)
    if (c <= ' ' || c == 0x7F || c == '\\') return "white space, a control character or a backslash in the address";
  // The HTTP client's own parser: the host it would connect to is the host judged
  // (so "http://127.0.0.1@example.com/" is example.com).
  std::unique_ptr<CURLU, void (*)(CURLU*)> parsed(curl_url(), &curl_url_cleanup);
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
    return "not an absolute address";
  const std::string scheme = Lower(Part(parsed.get(), CURLUPART_SCHEME));
  const std::string host = Part(parsed.get(), CURLUPART_HOST);
  if (host.empty()) return "no host";
  if (scheme == "https") return "";
  if (scheme != "http") return "the scheme \"" + scheme + "\"";
  if (IsLoopbackHost(host)) return "";
  return "plain http to " + host;
}

}  // namespace Engine::UrlTrust
