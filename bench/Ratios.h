/*
 * Sets benchmarks against baselines by name, as data: a row joins the reported names of two
 * benchmarks with the ratio allowed between them. The figure meant is measured / baseline, so a
 * smaller ratio is better whether the two report time, peak memory or draw calls. The link to the
 * benchmarks is text alone, so the compiler cannot tell when one is renamed. A caller walks the
 * list from Targets(), finds both names in the results, divides, and compares with the limit
 * unless that is 0.
 */
#pragma once
#include <vector>

namespace ArboBench {

// Plain aggregate of pointers to string literals: nothing here owns memory, and the rows below
// fill the fields by position. Swapping measured and baseline still compiles but turns the ratio
// upside down.
struct Target {
  const char* label;
  // The name must match the report in full, with the suffixes Google Benchmark adds. Iterations(5)
  // with UseRealTime() gives "/iterations:5/real_time", and UseManualTime() gives "/manual_time",
  // so changing an iteration count means changing the row too. Unit() adds nothing to the name,
  // which is why BM_Instantiate1000 stands bare.
  const char* measured;  // benchmark names as reported
  // A benchmark may serve several rows: BM_ReadBack1280x720 is the baseline of three, and
  // BM_FrameWith10kUpdates is measured in two rows and the baseline in another.
  const char* baseline;
  // Highest ratio wanted. Reaching 0.9 of a tool's speed means taking at most 1/0.9 = 1.11 times
  // its time: 100 ms for the tool allows 111 ms here. A limit below 1 demands a gain: 0.1 lets a
  // text redraw take a tenth of its layout. In the memory rows, 1.1 lets eight times the input
  // (512 against 64 MiB) add a tenth to the peak.
  double limit;  // 0: shown for comparison, no target
};

// Being inline, the function has one static list for the whole program, however many sources
// include this header. The reference stays valid until static destruction.
inline const std::vector<Target>& Targets() {
  // Built on the first call, which C++ makes thread-safe, and const from then on, so callers can
  // read it without a lock.
  static const std::vector<Target> targets = {
      {"frame with 10,000 per-frame hooks / plain loop", "BM_FrameWith10kUpdates", "BM_PlainLoopOverComponents10k", 3.0},
      {"frame with 10,000 hooks / loop over small objects", "BM_FrameWith10kUpdates", "BM_PlainVirtualLoop10k", 0},
      {"exported static call / raw C API call", "BM_LuaExportedStaticCall", "BM_LuaRawCFunctionCall", 1.5},
      {"C++ into Lua function / raw lua_pcall", "BM_CallLuaFunction", "BM_CallLuaFunctionRaw", 0},
      {"instantiate 1,000-object template / parse its JSON", "BM_Instantiate1000", "BM_ParseTemplateJson1000", 3.0},
      {"tap over 2,000 hit targets / plain loop of their tests", "BM_UiTap2000Targets", "BM_UiPlainHitLoop2000", 2.0},
      {"MD5 of file / md5sum (time ratio, limit = 1/0.9)", "BM_Md5FromFile/iterations:5/real_time",
       "BM_Md5sumTool/iterations:5/real_time", 1.11},
      {"CRC-32 of file / zlib in memory (time, lim 1/0.9)", "BM_CRC32FromFile/iterations:5/real_time",
       "BM_ZlibCrc32InMemory/iterations:5/real_time", 1.11},
      {"LZMA decode / xz -d (time ratio, limit = 1/0.9)", "BM_DecompressFileLZMA/iterations:3/real_time",
       "BM_XzDecodeTool/iterations:3/real_time", 1.11},
      {"unzip 2,000 files / unzip -q (time, limit = 1/0.8)", "BM_UnzipFile2000/iterations:5/real_time",
       "BM_UnzipTool2000/iterations:5/real_time", 1.25},
      {"peak memory, MD5 of 512 MiB / of 64 MiB", "BM_PeakMemory/md5/512/iterations:1/manual_time",
       "BM_PeakMemory/md5/64/iterations:1/manual_time", 1.1},
      {"peak memory, CRC-32 of 512 MiB / of 64 MiB", "BM_PeakMemory/crc32/512/iterations:1/manual_time",
       "BM_PeakMemory/crc32/64/iterations:1/manual_time", 1.1},
      {"peak memory, LZMA decode 512 MiB / 64 MiB", "BM_PeakMemory/lzma-decode/512/iterations:1/manual_time",
       "BM_PeakMemory/lzma-decode/64/iterations:1/manual_time", 1.1},
      {"launch copying 500 packages / cp -r (time, lim 1/0.8)", "BM_LaunchCopy500Packages/iterations:3/real_time",
       "BM_CopyTreeTool500Packages/iterations:3/real_time", 1.25},
      {"1 MiB asset from a loaded package / plain file read", "BM_PackageLoadAsset1MiB", "BM_PlainFileRead1MiB", 2.0},
      {"download 512 MiB / curl -o (time ratio, lim 1/0.9)", "BM_WebRequestDownload512MiB/iterations:3/real_time",
       "BM_CurlTool512MiB/iterations:3/real_time", 1.11},
      {"queue of 2,000 packages / curl on one connection", "BM_DownloadQueue2000Packages/iterations:3/real_time",
       "BM_CurlTool2000Packages/iterations:3/real_time", 2.0},
      {"catalogue of 100,000 games / nlohmann::json::parse", "BM_CatalogueRead100k", "BM_CatalogueLibraryParse100k", 2.0},
      {"unchanged 10,000-char text: redraw / its layout", "BM_TextRedraw10k", "BM_TextLayout10k", 0.1},
      {"frame of 10,000 tweens / plain loop over the eases", "BM_Tween10kFrame", "BM_PlainEaseLoop10k", 2.0},
      {"I18N.Get, 5,000 rows / plug-in question + lookup", "BM_I18NGet5000", "BM_ChannelQuestionAndLookup5000", 1.5},
      {"load a 60 s Ogg clip / decode it whole", "BM_AudioClipLoadOgg60s", "BM_DecodeOgg60sWhole", 0.1},
      {"GetTexture, cached / its key + one hash lookup", "BM_DynamicAssetGetTextureCached", "BM_TextureKeyAndHashLookup", 2.0},
      {"first GetTexture 1024x1024 PNG / read + stb_image", "BM_DynamicAssetFirstGetTexture1024",
       "BM_ReadAndDecodePng1024", 1.2},
      {"frame, 10,000 DynamicAsset / 10,000 empty hooks", "BM_DynamicAssetFrame10k", "BM_EmptyHooksFrame10k", 3.0},
      {"100 blended 1280x720 quads / the same in bare GL", "BM_Render100BlendedQuads",
       "BM_BareGl100BlendedQuads", 1.2},
      {"draw calls, 1,000 images of one atlas / one call", "BM_UiDrawCalls1000Images/iterations:1/manual_time",
       "BM_UiOneDrawCall/iterations:1/manual_time", 2.0},
      {"frame, unchanged 1,000-image canvas / canvas inactive", "BM_UiFrameUnchangedCanvas1000",
       "BM_UiFrameCanvasInactive1000", 1.3},
      {"frame, sprites nobody reads / frame without them", "BM_FrameWith10kUpdatesAndSprites",
       "BM_FrameWith10kUpdates", 1.1},
      {"frame, overlay and log window open / closed (5,000 lines)", "BM_FrameOverlayOpen5000Lines",
       "BM_FrameOverlayClosed5000Lines", 2.0},
      {"1280x720 capture to a texture / one read-back", "BM_CaptureScreen1280x720/0", "BM_ReadBack1280x720", 1.5},
      {"transparent capture / one read-back", "BM_CaptureScreen1280x720/1", "BM_ReadBack1280x720", 0},
      {"camera drawn into the target / one read-back", "BM_RenderCameraToTarget1280x720", "BM_ReadBack1280x720", 0},
      {"capture saved as PNG / stb_image_write of it", "BM_SaveCapturePng1280x720", "BM_StbWritePng1280x720", 1.2},
      {"10,000 nearest casts, 1,000 boxes / Bullet's own", "BM_Raycast10kAmong1000", "BM_BulletRayTest10kAmong1000",
       1.2},
      {"queue of 2,000 / curl, a new connection per file", "BM_DownloadQueue2000Packages/iterations:3/real_time",
       "BM_CurlToolNewConnections2000Packages/iterations:3/real_time", 0},
      {"cache a 50 MiB video / curl -o (time, lim 1/0.9)", "BM_PromoteCacheVideo50MiB/iterations:3/real_time",
       "BM_CurlToolVideo50MiB/iterations:3/real_time", 1.11},
      {"GetTexture of a cached 512x512 PNG / stb_image", "BM_PromoteGetTexture512", "BM_StbDecode512", 1.2},
      {"save a 2,000-report queue / one store write of it", "BM_PromoteSaveReports2000", "BM_StoreWriteOneText2000", 1.5},
      {"frame with the promotion service waiting / without", "BM_FrameWithPromoteWaiting", "BM_FrameWithoutPromote",
       1.05},
  };
  return targets;
}

}  // namespace ArboBench
