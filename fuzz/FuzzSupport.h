#pragma once
// What the fuzz harnesses share: one scratch folder and one engine runtime per
// process, both made on first use. Inputs run one after another on the main thread.
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace Engine {
class GameObject;
}

namespace ArboFuzz {

// The process's scratch folder, holding the app folder ("app", with a few built-in
// resources) and the data folder ("data") the engine is configured with. Removed
// at exit. ARBO_FUZZ_LOG=1 prints the engine log to standard error.
const std::string& ScratchDir();
// Writes bytes to ScratchDir()/name (folders made), replacing it; answers the full path.
std::string WriteScratch(const std::string& name, const uint8_t* data, size_t size);
std::string WriteScratch(const std::string& name, const std::string& text);
// Removes ScratchDir()/name, a file or a folder tree.
void RemoveScratch(const std::string& name);

// Registers the engine's component and asset types, which templates and scenes name
// (the layers above register theirs in the app's wiring).
void RegisterEngineTypes();

// The runtime: made on first use, made again after an input made the app quit.
void EnsureRuntime();
// Steps frames of the runtime (made first when needed).
void Step(int frames = 1);
// Destroys every object of the loaded scenes and the kept scene at once, so no
// input's objects outlive it; keep (a root) stays.
void DestroyAllObjects(const Engine::GameObject* keep = nullptr);

// Ends the runtime and removes the scratch folder; the replay driver calls it
// after the last input. Under libFuzzer the process just exits.
void Shutdown();

}  // namespace ArboFuzz
