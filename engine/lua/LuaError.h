#pragma once
#include <string>
#include <utility>

#include "engine/core/TracedError.h"

namespace Engine::Lua {

// A failed Lua call: the error message and the Lua stack where it was raised.
// ErrorText (engine/core/TracedError.h) gives both, for a log line.
class LuaError : public TracedError {
 public:
  explicit LuaError(const std::string& message, std::string traceback = "")
      : TracedError(message, std::move(traceback)), mMessage(message) {}
  const std::string& Message() const { return mMessage; }
  // "stack traceback:\n\t..." as Lua writes it; empty for errors of our own
  // that no Lua code raised (a closed environment, a result of the wrong kind).
  const std::string& Traceback() const { return Trace(); }

 private:
  std::string mMessage;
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
