#pragma once
// Writes records (content/paths/JsonRecord.h) as compact UTF-8 JSON without a
// byte-order mark. Nothing throws: a failure is logged and answered as false.
#include <exception>
#include <optional>
#include <string>

#include "content/paths/JsonRecord.h"

class SimpleJsonWriter {
 public:
  // json is a record or a shared pointer to one (none writes "null").
  // False, str none and an error log when the record cannot be written
  // (text that is not UTF-8).
  template <class T>
  static bool WriteToString(const T& json, std::optional<std::string>& str) {
    str.reset();
    try {
      str = Dump(JsonRecord::Write(json));
      return true;
    } catch (const std::exception& e) {
      LogFailure("SimpleJsonWriter.WriteToString", e.what());
      return false;
    }
  }
  // Creates the file's folder when missing and replaces the file in one step
  // (temporary file, then rename), so a failure leaves the old file whole.
  // Only paths inside the writable content folder (Common::PATH) are written.
  template <class T>
  static bool WriteToFile(const T& json, const std::string& file_name) {
    std::optional<std::string> text;
    if (!WriteToString(json, text)) return false;
    return WriteText(*text, file_name);
  }

 private:
  static std::string Dump(const JsonRecord::Json& json);
  static bool WriteText(const std::string& text, const std::string& file_name);
  static void LogFailure(const char* operation, const std::string& message);
};
