#pragma once

namespace Arbo {

// Registers every type that templates and scenes may name, and fills the slots
// through which lower layers call upward. Called once per runtime by the runner
// and by the tests that need it.
void WireApp();

}  // namespace Arbo
