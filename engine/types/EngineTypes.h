#pragma once

namespace Engine {

// Registers the engine's own component and asset types, which templates and scenes
// name; call it once before any file is read.
void RegisterEngineTypes();

}  // namespace Engine
