#pragma once
// Reads the JSON content files into their records (content/paths/JsonRecord.h).
// Nothing throws: a failure is logged and answered as none or false.
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "content/paths/JsonRecord.h"

class SimpleJsonReader {
 public:
  // None for an empty name or a missing file (no log), for an empty text, and
  // for a text that does not hold the record (logged).
  template <JsonRecord::Record T>
  static std::shared_ptr<T> ReadFromFile(const std::string& file_name) {
    std::optional<std::string> text = ReadText(file_name);
    return text ? Parse<T>(*text, "SimpleJsonReader.ReadFromFile " + file_name) : nullptr;
  }
  template <JsonRecord::Record T>
  static std::shared_ptr<T> ReadFromString(const std::string& str) {
    return Parse<T>(str, "SimpleJsonReader.ReadFromString");
  }
  // In-place forms: data is replaced by the record read and true answered;
  // on any failure data is left untouched and false answered.
  template <JsonRecord::Record T>
  static bool ReadFromFile(std::shared_ptr<T>& data, const std::string& file_name) {
    return Store(data, ReadFromFile<T>(file_name));
  }
  template <JsonRecord::Record T>
  static bool ReadFromString(std::shared_ptr<T>& data, const std::string& str) {
    return Store(data, ReadFromString<T>(str));
  }

 private:
  // The file's whole text; none when the name is empty or the file is missing
  // (silently) or cannot be read (logged).
  static std::optional<std::string> ReadText(const std::string& file_name);
  // The JSON value of a non-empty text; none (logged) when it is not JSON.
  static std::optional<JsonRecord::Json> ParseJson(const std::string& str, const std::string& where);
  static void LogFailure(const std::exception& e, const std::string& where);

  template <class T>
  static std::shared_ptr<T> Parse(const std::string& str, const std::string& where) {
    std::optional<JsonRecord::Json> json = ParseJson(str, where);
    if (!json) return nullptr;
    try {
      auto record = std::make_shared<T>();
      JsonRecord::ReadFields(*json, *record, "");
      return record;
    } catch (const std::exception& e) {
      LogFailure(e, where);
      return nullptr;
    }
  }
  template <class T>
  static bool Store(std::shared_ptr<T>& data, std::shared_ptr<T> read) {
    if (!read) return false;
    data = std::move(read);
    return true;
  }
};
