// Common.InstantiateDump: a template copy under its parent, or none without a template.
#include <gtest/gtest.h>

#include "content/paths/Common.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "tests/support/TestEngine.h"

namespace {

class InstantiateDumpTest : public ArboTest::TestEngine {};

TEST_F(InstantiateDumpTest, ACopyComesUnderItsParentWithItsChildren) {
  // The call below names this template "Prefabs/Card", without the Resources folder or the .prefab
  // ending, so the file must exist under exactly this path before it.
  WriteAppFile("Resources/Prefabs/Card.prefab", R"({"name": "Card", "position": [1, 0, 0],
    "children": [{"name": "@title"}, {"name": "plain"}]})");
  Engine::GameObject* parent = Engine::GameObject::Create("Panel");
  parent->transform()->localPosition = {0, 5, 0};
  Engine::GameObject* dumped = Common::InstantiateDump("Prefabs/Card", parent);
  ASSERT_NE(dumped, nullptr);
  EXPECT_EQ(dumped->GetParent(), parent);
  // The template's own position stays local to the parent: (1, 0, 0) under a parent at (0, 5, 0)
  // gives the world position (1, 5, 0).
  EXPECT_EQ(dumped->transform()->position(), Engine::Vector3(1, 5, 0));
  ASSERT_EQ(dumped->ChildCount(), 2);
  EXPECT_EQ(dumped->GetChild(0)->GetName(), "@title");
  EXPECT_EQ(Common::InstantiateDump("Prefabs/Missing", parent), nullptr);
}

}  // namespace
