#include "content/paths/Platform.h"

#include "engine/storage/AppFolders.h"

// Asked of the engine each time rather than captured once, so a runtime whose
// folders are configured after the first use still gets its own.
std::string Platform::PERSISTENT_DATA_PATH() { return Engine::AppFolders::persistentDataPath(); }
std::string Platform::STREAMING_ASSETS_PATH() { return Engine::AppFolders::streamingAssetsPath(); }
