#pragma once

namespace Engine {

// What one frame's drawing cost; Graphics::stats() answers the last frame that drew.
struct RenderStats {
  int frame = 0;          // Time::frameCount() of the frame
  int cameras = 0;        // camera passes drawn
  int items = 0;          // draw-list items drawn (renderers' parts, submitted items)
  int drawCalls = 0;      // device draws: batches of items that share material, texture and state
  int vertices = 0;
  int triangles = 0;
  int lines = 0;
  int textureUploads = 0; // textures sent to the device whole or in part
  int meshesRebuilt = 0;  // meshes whose data changed since they last drew, and what submitters report
};

}  // namespace Engine
