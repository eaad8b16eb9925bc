#pragma once
#include <stdexcept>
#include <string>

namespace Engine::Lua {

// A failed Lua call: the error message and the Lua stack where it was raised.
class LuaError : public std::runtime_error {
 public:
  explicit LuaError(const std::string& message, std::string traceback = "")
      : std::runtime_error(message), mMessage(message), mTraceback(std::move(traceback)) {}
  const std::string& Message() const { return mMessage; }
  // "stack traceback:\n\t..." as Lua writes it; empty when the error came before any call.
  const std::string& Traceback() const { return mTraceback; }

 private:
  std::string mMessage;
  std::string mTraceback;
};

// A Lua value of the wrong kind for the C++ type it was read as. The index is
// the stack slot it was read from (0 when unknown), so the binding that catches
// it can name the argument.
class LuaTypeError : public LuaError {
 public:
  LuaTypeError(int index, const std::string& detail) : LuaError(detail), mIndex(index) {}
  int Index() const { return mIndex; }

 private:
  int mIndex;
};

// A method or property used on an engine object that was destroyed and freed.
class LuaDestroyedError : public LuaError {
 public:
  LuaDestroyedError() : LuaError("object was destroyed") {}
};

}  // namespace Engine::Lua
