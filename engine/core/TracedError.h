#pragma once
// An error that knows where it was raised beyond its one-line message: a Lua
// error carries the Lua stack. engine/core knows no Lua, so the places that
// end an error's way (a hook's guard, a routine, a promise) log it through
// ErrorText and the stack comes along whatever raised it.
#include <exception>
#include <stdexcept>
#include <string>

namespace Engine {

class TracedError : public std::runtime_error {
 public:
  explicit TracedError(const std::string& message, std::string trace = "")
      : std::runtime_error(message), mTrace(std::move(trace)) {}
  // Lines that follow the message in a log ("stack traceback:\n\t..."); may be empty.
  const std::string& Trace() const { return mTrace; }

 private:
  std::string mTrace;
};

// What a log line shows of a caught error: what(), then the trace of a
// TracedError on the lines after it.
std::string ErrorText(const std::exception& e);

}  // namespace Engine
