/*
 * Looks up texts by key in a table that holds an English and a Chinese text for each row, and
 * picks a promotion game for the channel. The first use sets the language and reads the table; Get
 * and Font then ask the channel for its language again and reread the table if it changed. The
 * promotion list is built separately, on first demand, from the settings asset. All of this state
 * is static and shared by every caller.
 */
#include "framework/texts/I18N.h"

#include <algorithm>
#include <string_view>

#include "engine/assets/Resources.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/ui/text/Font.h"
#include "framework/core/SettingReader.h"
#include "framework/helpers/QVChannelUtils.h"
#include "framework/texts/AsciiLower.h"
#include "framework/helpers/QVUtils.h"

namespace {

constexpr std::string_view kTextSeparator = "|||";
// The platform's line separator (Android).
constexpr std::string_view kLineBreak = "\n";

// Continues after the inserted text, so a replacement is never scanned again. The searched text
// must not be empty, or the loop would not end.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
}

// Lines end at "\r\n" or "\n"; a lone "\r" stays in its line.
std::vector<std::string_view> Lines(std::string_view text) {
  // The views point into the caller's text, which must outlive them. "a\r\nb" gives "a" and "b"; a
  // closing line break adds an empty last line, and empty text gives one empty line.
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t at; (at = text.find('\n', start)) != std::string_view::npos; start = at + 1) {
    // The test against start keeps an empty line from looking at the character before it, which
    // belongs to the previous line or lies before the text.
    size_t end = at > start && text[at - 1] == '\r' ? at - 1 : at;
    lines.push_back(text.substr(start, end - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

// One kept row: the key before the first "=", then the English and Chinese
// texts; a row without "|||" has its English text for both.
WordPair ParseRow(std::string_view line, size_t equals) {
  // Only the first "=" splits, so texts may contain more of them. "k=Hi|||Ni hao|||x" gives key
  // "k", English "Hi" and Chinese "Ni hao"; whatever follows a second separator is dropped.
  std::string rest(line.substr(equals + 1));
  // Turns a written backslash and n into a real line break; this comes before the split, so it
  // covers both languages.
  ReplaceAll(rest, "\\n", kLineBreak);
  size_t bar = rest.find(kTextSeparator);
  if (bar == std::string::npos) return WordPair(std::string(line.substr(0, equals)), rest, rest);
  size_t next = rest.find(kTextSeparator, bar + kTextSeparator.size());
  size_t zhStart = bar + kTextSeparator.size();
  std::string zh = rest.substr(zhStart, next == std::string::npos ? std::string::npos : next - zhStart);
  return WordPair(std::string(line.substr(0, equals)), rest.substr(0, bar), std::move(zh));
}

}  // namespace

void I18N::SetUp() {
  if (sSetUp) return;
  // Set before the work, so the set-up runs once even if the word resource turns out to be
  // missing.
  sSetUp = true;
  mWordDic.clear();
  _promoteGamesDic.clear();
  mCurrentLang = TAVRO::QVChannelUtils::GetLanguageByChannel();
  ReadWordTable();
}

void I18N::CheckLanguage() {
  SetUp();
  Engine::SystemLanguage language = TAVRO::QVChannelUtils::GetLanguageByChannel();
  if (language == mCurrentLang) return;
  mCurrentLang = language;
  ReadWordTable();
}

void I18N::ReadWordTable() {
  // Cleared first, so a failed load leaves an empty table and not the previous rows.
  mWordDic.clear();
  // Held only while read: the resource is released afterwards.
  std::shared_ptr<Engine::TextAsset> words = Engine::Resources::Load<Engine::TextAsset>("words");
  if (!words) {
    Engine::Log::Error("I18N: no built-in text resource \"words\"; every text is empty");
    return;
  }
  // This copy must stay alive through the loop, since the lines are views into it.
  const std::string text = words->text();
  for (std::string_view line : Lines(text)) {
    size_t equals = line.find('=');
    if (equals == std::string_view::npos || line.starts_with('#')) continue;
    WordPair row = ParseRow(line, equals);
    // The row is passed as a copy, so it is still whole for the warning and the move when the key
    // exists already.
    auto [it, added] = mWordDic.try_emplace(row.key, row);
    if (added) continue;
    Engine::Log::Warning("I18N: the word table repeats the key \"" + Engine::Log::Quote(row.key) +
                         "\"; the later row wins");
    it->second = std::move(row);
  }
}

std::string I18N::Get(const std::string& key) {
  CheckLanguage();
  auto it = mWordDic.find(key);
  if (it == mWordDic.end()) {
    Engine::Log::Error("No text for :" + key);
    return "";
  }
  // Every language other than Chinese gets the English text.
  return mCurrentLang == Engine::SystemLanguage::Chinese ? it->second.zh : it->second.en;
}

bool I18N::isChinese() {
  SetUp();
  return mCurrentLang == Engine::SystemLanguage::Chinese;
}

std::shared_ptr<Engine::Font> I18N::Font(bool isBold) {
  CheckLanguage();
  return Engine::Resources::Load<Engine::Font>(isBold ? "Font/SourceHanSansSC-Bold" : "Font/simhei");
}

const std::vector<std::pair<std::string, keyValuePair>>& I18N::mPromoteGamesDic() {
  SetUp();
  // Emptiness is the only sign that the list is unfilled, so a missing asset or an empty setting
  // is tried again at each call.
  if (!_promoteGamesDic.empty()) return _promoteGamesDic;
  if (SettingAsset* settings = SettingReader::ScriptableObject()) {
    for (const keyValuePair& entry : settings->PromoteGames) {
      std::string lower = AsciiLower(entry.key);
      // Keys that differ only in case are one entry: "Foo" followed by "foo" keeps the first
      // position but takes the later value.
      auto same = std::find_if(_promoteGamesDic.begin(), _promoteGamesDic.end(),
                               [&lower](const auto& kept) { return kept.first == lower; });
      if (same != _promoteGamesDic.end())
        same->second = entry;
      else
        _promoteGamesDic.emplace_back(std::move(lower), entry);
    }
  }
  return _promoteGamesDic;
}

std::optional<keyValuePair> I18N::GetRandomPromoteGame() {
  const std::string channel = AsciiLower(QVUtils::GetChannelName());
  // The pointers refer to the static list, which is not changed before the chosen entry is copied
  // out. The key must contain the channel name, not the reverse: channel "abc" matches key
  // "abc_game".
  std::vector<const keyValuePair*> matching;
  for (const auto& [key, entry] : mPromoteGamesDic())
    if (key.find(channel) != std::string::npos) matching.push_back(&entry);
  if (matching.empty()) return std::nullopt;
  return *matching[static_cast<size_t>(Engine::Random::Range(0, static_cast<int>(matching.size())))];
}
