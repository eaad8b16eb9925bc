#include "engine/render/ShaderRegistry.h"

namespace Engine {

namespace {

// Positions, UVs and colours through to the fragment; v_local keeps the position
// as submitted, which the clip rect is given in.
constexpr const char* kVertex = R"(
in vec3 a_position;
in vec2 a_uv;
in vec4 a_color;
uniform mat4 _Matrix;
out vec2 v_uv;
out vec4 v_color;
out vec2 v_local;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  v_local = a_position.xy;
  gl_Position = _Matrix * vec4(a_position, 1.0);
}
)";

// texture x vertex colour x material colour.
constexpr const char* kSpriteFragment = R"(
precision highp float;
uniform sampler2D _MainTex;
uniform vec4 _Color;
in vec2 v_uv;
in vec4 v_color;
out vec4 o_color;
void main() {
  o_color = texture(_MainTex, v_uv) * v_color * _Color;
}
)";

// texture x vertex colour, clipped to _ClipRect (xMin, yMin, xMax, yMax in the
// vertices' own space) and cut below _Cutoff. Alpha8 atlases sample as white with
// their alpha, so glyphs take the vertex colour.
constexpr const char* kUiFragment = R"(
precision highp float;
uniform sampler2D _MainTex;
#ifdef CLIP_RECT
uniform vec4 _ClipRect;
#endif
#ifdef ALPHA_CLIP
uniform float _Cutoff;
#endif
in vec2 v_uv;
in vec4 v_color;
in vec2 v_local;
out vec4 o_color;
void main() {
  vec4 c = texture(_MainTex, v_uv) * v_color;
#ifdef CLIP_RECT
  if (v_local.x < _ClipRect.x || v_local.y < _ClipRect.y || v_local.x >= _ClipRect.z || v_local.y >= _ClipRect.w)
    discard;
#endif
#ifdef ALPHA_CLIP
  if (c.a < _Cutoff) discard;
#endif
  o_color = c;
}
)";

constexpr const char* kUnlitFragment = R"(
precision highp float;
uniform sampler2D _MainTex;
uniform vec4 _Color;
in vec2 v_uv;
out vec4 o_color;
void main() {
  o_color = vec4((texture(_MainTex, v_uv) * _Color).rgb, 1.0);
}
)";

constexpr const char* kErrorFragment = R"(
precision highp float;
out vec4 o_color;
void main() {
  o_color = vec4(1.0, 0.0, 1.0, 1.0);
}
)";

RenderState Transparent() { return RenderState{}; }

RenderState Opaque() {
  RenderState s;
  s.blend = BlendMode::Opaque;
  s.depthWrite = true;
  return s;
}

}  // namespace

std::vector<ShaderSource> BuiltinShaders() {
  return {
      {"Sprites/Default", kVertex, kSpriteFragment, {}, Transparent(), 3000},
      {"TGShader/Color", kVertex, kUiFragment, {"CLIP_RECT", "ALPHA_CLIP"}, Transparent(), 3000},
      {"Unlit/Texture", kVertex, kUnlitFragment, {}, Opaque(), 2000},
      {ShaderRegistry::kErrorShader, kVertex, kErrorFragment, {}, Opaque(), 2000},
  };
}

}  // namespace Engine
