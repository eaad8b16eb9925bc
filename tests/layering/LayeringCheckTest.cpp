// The layering check (scripts/check_layering.py) run on small trees of its own, so a
// check that stopped finding anything would fail here rather than pass in silence.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The exit code stays -1 when the pipe couldn't be opened or the command was ended by a signal, so
// neither is taken for a pass (0) or a finding (1).
struct Outcome {
  int exitCode = -1;
  std::string output;
};

class LayeringCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so it needs a writable string, and the real path is
    // read from it afterwards.
    std::string pattern = (fs::temp_directory_path() / "arbo-layering-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    mRoot = pattern;
    // Every tree has the lowest layer, as the real one does.
    Write("engine/core/Object.h", "#pragma once\n#include <string>\n");
  }
  void TearDown() override { fs::remove_all(mRoot); }

  void Write(const std::string& relative, const std::string& text) const {
    fs::create_directories((mRoot / relative).parent_path());
    // The temporary stream closes at the end of the statement, so the file is written out before
    // Check() starts the script.
    std::ofstream(mRoot / relative) << text;
  }

  Outcome Check() const {
    // The quotes keep paths with spaces whole, and 2>&1 puts the script's error output into the
    // same text, so a crash shows in the failure message.
    const std::string command =
        std::string("'") + ARBO_PYTHON + "' '" + ARBO_LAYERING_SCRIPT + "' '" + mRoot.string() + "' 2>&1";
    Outcome outcome;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return outcome;
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) outcome.output.append(buffer, n);
    // pclose waits for the command and returns a wait status, from which the exit code has to be
    // extracted.
    const int status = ::pclose(pipe);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
  }

  fs::path mRoot;
};

TEST_F(LayeringCheckTest, IncludesOfTheOwnLayerAndBelowPass) {
  Write("engine/core/Runtime.h", "#pragma once\n#include \"engine/core/Object.h\"\n");
  // Some included files, such as Prefs.h here, don't exist in the tree: the check goes by the path
  // alone.
  Write("engine/net/Web.h", "#include \"engine/core/Runtime.h\"\n#include \"engine/storage/Prefs.h\"\n");
  Write("engine/lua/Env.h", "#include <lua.hpp>\n#include \"engine/core/Object.h\"\n");
  Write("framework/core/G.h", "#include \"engine/net/Web.h\"\n#include \"framework/core/Clock.h\"\n");
  // The bare name refers to the file beside this one, so it counts as content including content.
  Write("content/paths/Path.cpp", "#include \"Path.h\"\n#include \"framework/core/G.h\"\n");
  Write("content/paths/Path.h", "#pragma once\n");
  Write("luahost/Host.cpp", "#include \"content/paths/Path.h\"\n#include \"engine/lua/Env.h\"\n");
  Write("kit/game/Game.cpp", "#include \"promotion/ui/Ad.h\"\n#include \"panels/widgets/W.h\"\n");
  Write("app/Wiring.cpp", "#include \"kit/game/Game.h\"\n#include \"luahost/Host.h\"\n");

  const Outcome outcome = Check();
  EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
}

TEST_F(LayeringCheckTest, AnIncludeFromALayerAboveFailsNamingFileAndLine) {
  Write("framework/helpers/Utils.cpp",
        "#include \"framework/helpers/Utils.h\"\n\n#include \"content/catalogue/Summary.h\"\n");

  const Outcome outcome = Check();
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_NE(outcome.output.find("framework/helpers/Utils.cpp:3: framework includes content/catalogue/Summary.h"),
            std::string::npos)
      << outcome.output;
}

TEST_F(LayeringCheckTest, LayersForeseenAboveLuahostCountBeforeTheirFoldersExist) {
  // Neither panels nor kit has a folder in this tree, so the order of the layers has to come from
  // the script.
  Write("luahost/Launch.cpp", "#include \"panels/dailybonus/Bonus.h\"\n");
  Write("promotion/Service.h", "#include \"kit/skins/Skin.h\"\n");

  const Outcome outcome = Check();
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_NE(outcome.output.find("luahost/Launch.cpp:1:"), std::string::npos) << outcome.output;
  EXPECT_NE(outcome.output.find("promotion/Service.h:1:"), std::string::npos) << outcome.output;
}

TEST_F(LayeringCheckTest, ARelativeIncludeCountsWhereItLeads) {
  Write("app/Runner.h", "#pragma once\n");
  // From content/hotfix the two steps up lead to the root and then into app, a higher layer. The
  // report shows the path as written and the layer it reaches.
  Write("content/hotfix/Task.cpp", "#include \"../../app/Runner.h\"\n");

  const Outcome outcome = Check();
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_NE(outcome.output.find("content/hotfix/Task.cpp:1: content includes ../../app/Runner.h from app"),
            std::string::npos)
      << outcome.output;
}

TEST_F(LayeringCheckTest, EngineCoreIncludesNoOtherEngineFolder) {
  // Both folders belong to engine, but core is the lowest of them; the first include, of its own
  // folder, passes.
  Write("engine/core/Scene.cpp", "#include \"engine/core/Object.h\"\n#include \"engine/routine/Routine.h\"\n");

  const Outcome outcome = Check();
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_NE(outcome.output.find("engine/core/Scene.cpp:2: engine/core includes engine/routine/Routine.h"),
            std::string::npos)
      << outcome.output;
}

TEST_F(LayeringCheckTest, EngineCoreIncludesNoLuaHeader) {
  Write("engine/core/Log.cpp",
        "#include <lua.hpp>\n#include \"lauxlib.h\"\n#include <lua5.4/lua.h>\n#include \"engine/lua/LuaEnv.h\"\n");

  const Outcome outcome = Check();
  EXPECT_EQ(outcome.exitCode, 1);
  // Four spellings, one to a line: the report has to list them all instead of stopping at the
  // first.
  for (const char* line : {"engine/core/Log.cpp:1:", "engine/core/Log.cpp:2:", "engine/core/Log.cpp:3:",
                           "engine/core/Log.cpp:4:"})
    EXPECT_NE(outcome.output.find(std::string(line) + " engine/core includes the Lua header"), std::string::npos)
        << line << "\n" << outcome.output;
}

TEST_F(LayeringCheckTest, TheRenderLayerIncludesNothingOfTheUiThatDrawsThroughIt) {
  Write("engine/ui/Canvas.h", "#pragma once\n#include \"engine/render/DrawList.h\"\n");
  Write("engine/render/DrawList.h", "#pragma once\n#include \"engine/core/Object.h\"\n");
  Write("engine/render/Batcher.cpp", "#include \"engine/render/DrawList.h\"\n#include \"engine/ui/Canvas.h\"\n");

  const Outcome outcome = Check();
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_NE(outcome.output.find("engine/render/Batcher.cpp:2: engine/render includes engine/ui/Canvas.h from engine/ui"),
            std::string::npos)
      << outcome.output;
  // The include the other way, from ui down to render, is allowed and mustn't be reported.
  EXPECT_EQ(outcome.output.find("engine/ui/Canvas.h:"), std::string::npos) << outcome.output;
}

}  // namespace
