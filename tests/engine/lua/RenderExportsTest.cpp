// The render layer as scripts see it: textures, materials and shaders, meshes,
// sprites and their renderers, render textures, cameras and screen captures.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/storage/AppFolders.h"
#include "tests/support/LuaTestEngine.h"

namespace {

// Apart from the screenshot test, each test runs a script that joins its results into one string,
// so the expected text has to be read value by value in the order of the return expression.
class RenderExportsTest : public ArboTest::LuaTestEngine {
 protected:
  void SetUp() override {
    LuaTestEngine::SetUp();
    // A small fixed screen gives the camera test a known width: half of 32 is the 16 it expects.
    Engine::Screen::SetResolution(32, 18);
  }
};

// Green is formatted to two decimals because 0.5 has no exact value in an 8-bit channel. Enum
// values reach Lua as plain numbers, here 0 for Repeat and 1 for Alpha8, and data that is no
// picture makes LoadImage return false instead of raising an error.
TEST_F(RenderExportsTest, TexturesHaveSizePixelsAndSampling) {
  EXPECT_EQ(Run(R"(
    local t = CS.Engine.Texture2D(4, 2)
    t:SetPixel(1, 0, {r = 1, g = 0.5, b = 0, a = 1})
    t:Apply()
    local c = t:GetPixel(1, 0)
    t.filterMode = CS.Engine.FilterMode.Point
    t.wrapMode = CS.Engine.TextureWrapMode.Repeat
    local a = CS.Engine.Texture2D(2, 2, CS.Engine.TextureFormat.Alpha8)
    return t.width .. 'x' .. t.height .. ' ' .. c.r .. ' ' .. string.format('%.2f', c.g) .. ' ' ..
           tostring(t.filterMode == CS.Engine.FilterMode.Point) .. ' ' .. t.wrapMode .. ' ' ..
           a.format .. ' ' .. tostring(t.format == CS.Engine.TextureFormat.RGBA8) .. ' ' ..
           tostring(t:LoadImage('not a picture')))")
                .AsString(),
            "4x2 1.0 0.50 true 0 1 true false");
  EXPECT_NE(ErrorOf("CS.Engine.Texture2D(2, 2, 3)").find("a TextureFormat expected"), std::string::npos);
}

// The copy is taken before renderQueue changes, so it keeps 3000 while m reports 3100, and its
// later _Cutoff of 0.75 leaves m at 0.25. The color field reads what SetColor stored as _Color.
TEST_F(RenderExportsTest, MaterialsNameTheirShaderAndHoldValues) {
  EXPECT_EQ(Run(R"(
    local shader = CS.Engine.Shader.Find('Sprites/Default')
    local m = CS.Engine.Material(shader)
    m:SetFloat('_Cutoff', 0.25)
    m:SetVector('_Offset', CS.Engine.Vector4(1, 2, 3, 4))
    m:SetColor('_Color', {r = 0, g = 1, b = 0, a = 1})
    m:EnableKeyword('CLIP_RECT')
    local copy = CS.Engine.Material(m)
    copy:SetFloat('_Cutoff', 0.75)
    m.renderQueue = 3100
    return m.shader.name .. ' ' .. m:GetFloat('_Cutoff') .. ' ' .. copy:GetFloat('_Cutoff') .. ' ' ..
           m:GetVector('_Offset').w .. ' ' .. m.color.g .. ' ' .. tostring(m:IsKeywordEnabled('CLIP_RECT')) .. ' ' ..
           m.renderQueue .. ' ' .. copy.renderQueue .. ' ' .. tostring(m:HasProperty('_Offset')) .. ' ' ..
           tostring(CS.Engine.Shader.Find('No/Such')) .. ' ' .. tostring(shader.isSupported))")
                .AsString(),
            "Sprites/Default 0.25 0.75 4.0 1.0 true 3100 3000 true nil true");
  EXPECT_TRUE(LogContains("Shader \"No/Such\" is not registered"));
}

// Refused data has no effect. Two UVs for four vertices leave uv at length 0, and index 9 makes
// SetTriangles return false while submesh 1 keeps {0, 2, 3}, whose third entry in Lua's 1-based
// table is 3. triangles joins both submeshes: 3 + 3 = 6 indices.
TEST_F(RenderExportsTest, MeshDataIsCheckedAndBadDataLeavesTheMesh) {
  EXPECT_EQ(Run(R"(
    local V = CS.Engine.Vector3
    local m = CS.Engine.Mesh()
    m.vertices = {V(0, 0, 0), V(0, 1, 0), V(1, 1, 0), V(1, 0, 0)}
    m.uv = {CS.Engine.Vector2(0, 0), CS.Engine.Vector2(0, 1)}
    m.subMeshCount = 2
    m:SetTriangles({0, 1, 2}, 0)
    m:SetTriangles({0, 2, 3}, 1)
    local refused = m:SetTriangles({0, 2, 9}, 1)
    local all = m.triangles
    return m.vertexCount .. ' ' .. #m.uv .. ' ' .. m.subMeshCount .. ' ' .. #all .. ' ' ..
           tostring(refused) .. ' ' .. m:GetTriangles(1)[3] .. ' ' .. m.bounds.max.x)")
                .AsString(),
            "4 0 2 6 false 3 1.0");
  EXPECT_TRUE(LogContains("uv: 2 UVs for 4 vertices; refused"));
  EXPECT_TRUE(LogContains("index 9 is outside the 4 vertices; refused"));
}

// 8 pixels at 4 pixels per unit make the sprite 2.0 units wide. The first read of material gives
// the renderer a copy of its own: it differs from shared, later reads return that same copy, and
// sharedMaterial then refers to it too.
TEST_F(RenderExportsTest, SpritesAndTheirRenderers) {
  EXPECT_EQ(Run(R"(
    local tex = CS.Engine.Texture2D(8, 4)
    local sprite = CS.Engine.Sprite.Create(tex, {x = 0, y = 0, width = 8, height = 4}, CS.Engine.Vector2(0.5, 0.5), 4)
    local go = CS.Engine.GameObject('Hero')
    local r = go:AddComponent('SpriteRenderer')
    r.sprite = sprite
    r.color = {r = 1, g = 0, b = 0, a = 0.5}
    r.flipX = true
    r.sortingOrder = 3
    r.sortingLayerName = 'Front'
    r.drawMode = CS.Engine.SpriteDrawMode.Sliced
    local shared = CS.Engine.Material(CS.Engine.Shader.Find('Sprites/Default'))
    r.sharedMaterial = shared
    local own = r.material
    return sprite.pixelsPerUnit .. ' ' .. sprite.bounds.size.x .. ' ' .. r.sprite.texture.width .. ' ' ..
           r.color.a .. ' ' .. tostring(r.flipX) .. ' ' .. r.sortingOrder .. ' ' .. r.sortingLayerName .. ' ' ..
           r.drawMode .. ' ' .. tostring(rawequal(own, shared)) .. ' ' .. tostring(rawequal(r.material, own)) ..
           ' ' .. #r.materials .. ' ' .. tostring(rawequal(r.sharedMaterial, own)))")
                .AsString(),
            "4.0 2.0 8 0.5 true 3 Front 1 false true 1 true");
}

// Reading filter.mesh works like reading a renderer's material: it makes a private copy and
// installs it, so sharedMesh equals own and no longer mesh. The vertices span x from 0 to 2, which
// puts the centre of the bounds at 1.0.
TEST_F(RenderExportsTest, MeshFiltersAndRenderers) {
  EXPECT_EQ(Run(R"(
    local go = CS.Engine.GameObject('Box')
    local filter = go:AddComponent('MeshFilter')
    local mesh = CS.Engine.Mesh()
    mesh.vertices = {CS.Engine.Vector3(0, 0, 0), CS.Engine.Vector3(2, 0, 0), CS.Engine.Vector3(0, 2, 0)}
    mesh.triangles = {0, 1, 2}
    filter.sharedMesh = mesh
    local own = filter.mesh
    local r = go:AddComponent('MeshRenderer')
    r.sharedMaterials = {CS.Engine.Material(CS.Engine.Shader.Find('Unlit/Texture'))}
    return tostring(rawequal(own, mesh)) .. ' ' .. tostring(rawequal(filter.sharedMesh, own)) .. ' ' ..
           r.bounds.center.x .. ' ' .. #r.sharedMaterials)")
                .AsString(),
            "false true 1.0 1");
}

// The pixel width follows the target: 32 * 0.5 = 16 on the screen, then 8 once the 8x8 texture is
// set. The scene holds nothing to draw, so the pixel read back is the blue background. ReadPixels
// takes from RenderTexture.active, which is therefore set first and reset to nil afterwards.
TEST_F(RenderExportsTest, CamerasConvertAndDrawIntoRenderTextures) {
  // Stops here if no device opened, as the pixel checks below would otherwise fail for a reason
  // that is hard to see.
  ASSERT_FALSE(Engine::RenderSystem::Get().Device().IsNull()) << "the GLES device did not open";
  // The viewport's top edge, 10 in front of the camera, lies at y 5.0, which is half the height of
  // the orthographic view. The world origin maps back to the middle of the viewport, x 0.5.
  EXPECT_EQ(Run(R"(
    local go = CS.Engine.GameObject('Eye')
    go.transform.position = CS.Engine.Vector3(0, 0, -10)
    local cam = go:AddComponent('Camera')
    cam.orthographic = true
    cam.clearFlags = CS.Engine.CameraClearFlags.SolidColor
    cam.backgroundColor = {r = 0, g = 0, b = 1, a = 1}
    cam.depth = 2
    cam.cullingMask = 1
    cam.rect = {x = 0, y = 0, width = 0.5, height = 1}
    local half = cam.pixelWidth
    cam.rect = {x = 0, y = 0, width = 1, height = 1}
    local rt = CS.Engine.RenderTexture(8, 8)
    cam.targetTexture = rt
    cam:Render()
    CS.Engine.RenderTexture.active = rt
    local copy = CS.Engine.Texture2D(8, 8)
    local read = copy:ReadPixels({x = 0, y = 0, width = 8, height = 8}, 0, 0)
    CS.Engine.RenderTexture.active = nil
    local v = cam:ViewportToWorldPoint(CS.Engine.Vector3(0.5, 1, 10))
    local ray = cam:ViewportPointToRay(CS.Engine.Vector3(0.5, 0.5, 0))
    local s = cam:WorldToViewportPoint(CS.Engine.Vector3(0, 0, 0))
    return half .. ' ' .. cam.pixelWidth .. ' ' .. tostring(read) .. ' ' .. copy:GetPixel(3, 3).b .. ' ' ..
           v.y .. ' ' .. ray.direction.z .. ' ' .. s.x .. ' ' .. cam.clearFlags .. ' ' .. cam.depth .. ' ' ..
           cam.cullingMask .. ' ' .. #CS.Engine.Camera.allCameras .. ' ' .. tostring(rt:IsCreated()))")
                .AsString(),
            "16 8 true 1.0 5.0 1.0 0.5 2 2.0 1 1 true");
}

TEST_F(RenderExportsTest, ScreenshotsGoUnderTheWritableFolder) {
  Run(R"(
    local cam = CS.Engine.GameObject('Eye'):AddComponent('Camera')
    CS.Engine.ScreenCapture.CaptureScreenshot('shots/one.png')
  )");
  // The script only asks for the capture; the file is written in the Step that follows, so the
  // folder need not exist before then.
  std::filesystem::create_directories(Engine::AppFolders::persistentDataPath() + "/shots");
  Step();
  EXPECT_TRUE(std::filesystem::exists(Engine::AppFolders::persistentDataPath() + "/shots/one.png"));
  // An absolute path outside the writable folder raises an error in the script.
  EXPECT_NE(ErrorOf("CS.Engine.ScreenCapture.CaptureScreenshot('/etc/shot.png')").find("scripts may not write"),
            std::string::npos);
}

}  // namespace
