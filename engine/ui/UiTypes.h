#pragma once

namespace Engine {

// Registers the UI's component types, so templates and scenes can name them.
void RegisterUiTypes();

}  // namespace Engine
