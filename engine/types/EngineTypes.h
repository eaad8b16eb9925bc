#pragma once

namespace Engine {

// Registers the engine's own component and asset types, which templates and scenes
// name, and the file kinds of the libraries above engine/assets (fonts); call it once
// before any file is read.
void RegisterEngineTypes();

}  // namespace Engine
