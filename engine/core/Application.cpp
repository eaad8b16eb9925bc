/*
 * Static access to the quit state and settings held by the current Runtime. The functions here
 * fetch that runtime on each call and keep no state of their own, so a setting belongs to the
 * runtime that was current when it was set. They need a runtime that Runtime::Get can return.
 */
#include "engine/core/Application.h"

#include "engine/core/Runtime.h"

namespace Engine {

void Application::Quit(int exitCode) { Runtime::Get().RequestQuit(exitCode); }
bool Application::isQuitRequested() { return Runtime::Get().QuitRequested(); }
bool Application::hasQuit() { return Runtime::Get().HasQuit(); }
int Application::exitCode() { return Runtime::Get().ExitCode(); }
int Application::targetFrameRate() { return Runtime::Get().mTargetFrameRate; }
void Application::SetTargetFrameRate(int fps) { Runtime::Get().mTargetFrameRate = fps; }
bool Application::runInBackground() { return Runtime::Get().mRunInBackground; }
void Application::SetRunInBackground(bool value) { Runtime::Get().mRunInBackground = value; }
bool Application::isDebugBuild() { return Runtime::Get().mDebugBuild; }
void Application::SetDebugBuild(bool value) { Runtime::Get().mDebugBuild = value; }
// Returned by value, so text a caller already holds is unaffected by a later SetVersion.
std::string Application::version() { return Runtime::Get().mVersion; }
void Application::SetVersion(const std::string& version) { Runtime::Get().mVersion = version; }
std::string Application::identifier() { return Runtime::Get().mIdentifier; }
void Application::SetIdentifier(const std::string& id) { Runtime::Get().mIdentifier = id; }
SystemLanguage Application::systemLanguage() { return Runtime::Get().mSystemLanguage; }
void Application::SetSystemLanguage(SystemLanguage language) { Runtime::Get().mSystemLanguage = language; }

}  // namespace Engine
