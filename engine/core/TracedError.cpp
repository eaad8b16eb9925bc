/*
 * Builds the log text of an exception, adding the trace only if there is one.
 */
#include "engine/core/TracedError.h"

namespace Engine {

std::string ErrorText(const std::exception& e) {
  auto* traced = dynamic_cast<const TracedError*>(&e);
  if (!traced || traced->Trace().empty()) return e.what();
  return std::string(e.what()) + "\n" + traced->Trace();
}

}  // namespace Engine
