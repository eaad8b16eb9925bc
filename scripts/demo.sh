#!/usr/bin/env bash
# Installs what is missing, builds, and runs the demo app's main road three
# times against a local resource server: the first run finds no sub-game,
# downloads "demogame" and starts it; the second run, over the same data folder,
# finds it installed and starts it without a download; then version 2 of
# demogame is published, and the third run updates it (only its changed
# package) and starts version 2. Exits 0 only when every run ended well and the
# sub-game's board scene came up ("Start", "Update"). In each run a scripted
# tap on the launch screen's button runs its Lua handler 0.2 s later.
#
#   scripts/demo.sh [--arbo PATH] [--quiet] [--shots DIR]
#     --arbo PATH   use this arbo binary (no install, no build); the tests do
#     --quiet       print only the summary, the logs only when a run failed
#     --shots DIR   save the first run's screens as PNG files into DIR (the
#                   launch screen at frame 60, "first-scene.png", and with its
#                   button pressed, "first-scene-pressed.png", and at frame 80
#                   with its texts in English, "first-scene-english.png"; the
#                   loading screen between the container and the sub-game,
#                   "loading-screen.png") and its sound as DIR/mix.wav
set -euo pipefail

ARBO=""
QUIET=0
SHOTS=""
while [ $# -gt 0 ]; do
  case "$1" in
    --arbo) ARBO="$(realpath "${2:?--arbo needs a path}")"; shift 2 ;;
    --quiet) QUIET=1; shift ;;
    --shots) mkdir -p "${2:?--shots needs a folder}"; SHOTS="$(realpath "$2")"; shift 2 ;;
    *) echo "usage: scripts/demo.sh [--arbo PATH] [--quiet] [--shots DIR]" >&2; exit 2 ;;
  esac
done
cd "$(dirname "$0")/.."
if [ -z "$ARBO" ]; then
  bash scripts/install-deps.sh
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DARBO_TESTS=OFF -DARBO_BENCH=OFF >/dev/null
  cmake --build build --target arbo
  ARBO="$PWD/build/app/arbo"
fi

WORK="$(mktemp -d)"
SERVER_PID=""
cleanup() {
  if [ -n "$SERVER_PID" ]; then
    kill "$SERVER_PID" 2>/dev/null || true
    wait "$SERVER_PID" 2>/dev/null || true
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT

# The app: a copy of demo/ with its main content packed into the shipped data.
# The launch screen's texts name the fonts "Font/simhei" and
# "Font/SourceHanSansSC-Bold", which the built-in resources answer (a package's
# assets live under "Assets/"); the installed WenQuanYi Micro Hei (Latin and
# Chinese) goes there under both names, as it is not ours to commit.
mkdir -p "$WORK/app"
cp -r demo/Resources demo/app.json demo/plugin.json "$WORK/app/"
FONT=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
if [ -f "$FONT" ]; then
  mkdir -p "$WORK/app/Resources/Font"
  cp "$FONT" "$WORK/app/Resources/Font/simhei.ttc"
  cp "$FONT" "$WORK/app/Resources/Font/SourceHanSansSC-Bold.ttc"
else
  echo "demo: $FONT is missing (scripts/install-deps.sh installs fonts-wqy-microhei); the texts have no font" >&2
fi
# The main content, with the launch screen's music and the button's effect made
# here rather than committed, in a package folder of their own.
cp -r demo/content-src "$WORK/content-src"
mkdir -p "$WORK/content-src/Assets/MainApp/Audio"
python3 scripts/demo_sounds.py "$WORK/content-src/Assets/MainApp/Audio"
sed -i 's#"Assets/MainApp/Pictures"#&, "Assets/MainApp/Audio"#' "$WORK/content-src/pack.json"
grep -qF '"Assets/MainApp/Audio"' "$WORK/content-src/pack.json" || { echo "demo: the audio folder is not packed" >&2; exit 1; }
"$ARBO" pack "$WORK/content-src" "$WORK/app/StreamingAssets/AssetBundle/mainapp" >"$WORK/pack.log" 2>&1 ||
  { cat "$WORK/pack.log"; exit 1; }

# The served folder: the sub-game's content where the content-address rule
# points (game/<name>/<catalogue version>/AssetBundle/), and the catalogue.
VERSION=1  # demogame's version in demo/server/summary.json (and demo/game-src/pack.json)
UPDATE=2   # the version the update publishes
# pack_game SRC VERSION: packs a demogame tree where the rule points for that version.
pack_game() {
  "$ARBO" pack "$1" "$WORK/served/game/demogame/$2/AssetBundle" >>"$WORK/pack.log" 2>&1 ||
    { cat "$WORK/pack.log"; exit 1; }
}
pack_game demo/game-src "$VERSION"

: >"$WORK/serve.out"  # made here: the server's own redirect may come after the first read
"$ARBO" serve "$WORK/served" --port 0 >"$WORK/serve.out" 2>"$WORK/serve.err" &
SERVER_PID=$!
URL=""
for _ in $(seq 100); do
  URL="$(head -n 1 "$WORK/serve.out")"
  [ -n "$URL" ] && break
  kill -0 "$SERVER_PID" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$URL" ]; then
  echo "demo: arbo serve did not start" >&2
  cat "$WORK/serve.err" >&2
  exit 1
fi
# The catalogue is asked at URL/summary?p=...; a static file answers it (the
# query is not part of the path). Its content-server fields name this server.
sed "s#@SERVER@#$URL#g" demo/server/summary.json >"$WORK/served/summary"
# The promotion server's replies (a POST answers the file at its path) and where the app finds them.
cp -r demo/server/promote_app demo/server/promote "$WORK/served/"
find "$WORK/served/promote_app" -type f -exec sed -i "s#@SERVER@#$URL#g" {} +
sed -i "s#\"plugin\": \"plugin.json\"#&, \"promotion\": {\"promoteServer\": \"$URL\", \"reportServer\": \"$URL\"}#" "$WORK/app/app.json"

# edit FILE SED: edits FILE in place (a new file renamed over it), failing when nothing changed.
edit() {
  local before
  before="$(cat "$1")"
  sed -i "$2" "$1"
  [ "$(cat "$1")" != "$before" ] || { echo "demo: \"$2\" changed nothing in $1" >&2; exit 1; }
}

# run NAME [FLAGS...]: one run of the app over the shared data folder, its log in $WORK/NAME.log.
run() {
  local code=0 name="$1"
  shift
  "$ARBO" run "$WORK/app" --data "$WORK/data" --server "$URL" --script demo/script.txt --frames 3000 "$@" \
    >"$WORK/$name.log" 2>&1 || code=$?
  [ "$QUIET" = 1 ] || { echo "---------------- $name"; cat "$WORK/$name.log"; }
  if [ "$code" != 0 ]; then
    [ "$QUIET" = 0 ] || cat "$WORK/$name.log"
    echo "demo: the $name run exited with code $code" >&2
    exit 1
  fi
}
# expect NAME TEXT [absent]: the run's log holds TEXT (or, with "absent", does not).
expect() {
  if grep -qF -- "$2" "$WORK/$1.log"; then
    [ "${3:-}" != absent ] && return 0
    echo "demo: the $1 run logged \"$2\"" >&2
  else
    [ "${3:-}" = absent ] && return 0
    echo "demo: the $1 run did not log \"$2\"" >&2
  fi
  [ "$QUIET" = 0 ] || cat "$WORK/$1.log"
  exit 1
}

# expect_subgame NAME VERSION: the run started that version of demogame from the
# board scene of its package (the pieces' behaviours, their injections with the
# board's reportEvery winning over Blue's own, their class script's Awake, Start
# and Update) and quit well.
expect_subgame() {
  local line
  for line in "Demo: launch behaviour Start: the main road begins" "demogame: GameMain.Start()" \
    "demogame: content version $2" "demogame: loading the scene demogame_Board behind the loading screen" \
    "demogame: scene Loading loaded" "demogame: scene demogame_Board loaded" \
    "demogame: Blue Awake: speed -30, reports every 60 frames, on Board" \
    "demogame: Red Start" "demogame: Red Update 60: at 90 degrees" "Demo: done"; do
    expect "$1" "$line"
  done
}

# The camera's clear colour (0.16, 0.38, 0.52) and the screenshots of the first run:
# the launch screen at frame 60, and at frame 68, 0.1 s after the tap of
# demo/script.txt at frame 62 (640, 170), with its button shrunk to 0.8.
CLEAR="41,97,133"
SHOT_FLAGS=()
if [ -n "$SHOTS" ]; then
  SHOT_FLAGS=(--audio-out "$SHOTS/mix.wav" --screenshot "60:$SHOTS/first-scene.png"
    --screenshot "68:$SHOTS/first-scene-pressed.png" --screenshot "80:$SHOTS/first-scene-english.png"
    --screenshot "Loading+30:$SHOTS/loading-screen.png")
fi
# shot NAME [X,Y=R,G,B ...]: the screenshot is 1280 x 720 with the clear colour in
# its corners, and the pixels named.
shot() {
  local name="$1"
  shift
  python3 scripts/png_pixels.py "$SHOTS/$name" 1280 720 "0,0=$CLEAR" "1279,0=$CLEAR" "0,719=$CLEAR" "1279,719=$CLEAR" "$@" ||
    { [ "$QUIET" = 0 ] || cat "$WORK/first.log"; echo "demo: the screenshot $name is not right" >&2; exit 1; }
}

run first "${SHOT_FLAGS[@]}"
expect first "Demo: the PlayButton was tapped: its handler ran"
expect first "Demo: the tap's effect: 1025"
# The channel answers Chinese, then English from frame 70 (demo/script.txt); the key
# L at frame 72 has the launch screen read its texts again.
expect first "Demo: launch texts in Chinese: 你好，小朋友！"
expect first "Demo: launch texts in English: Hello, little friend!"
if [ -n "$SHOTS" ]; then
  # The picture (the sun's middle), the run-time picture (the moon's middle) and the
  # full-size button's right end.
  shot first-scene.png "640,530=255,204,51" "240,530=102,51,204" "790,170=255,153,51"
  # The button (320 x 110 at 640, 170) shrunk to 0.8 leaves 150 px right of its centre clear.
  shot first-scene-pressed.png "790,170=$CLEAR"
  shot first-scene-english.png "240,530=102,51,204"
  # The title's band (80 px high at 380) changed with the language.
  python3 scripts/png_differ.py "$SHOTS/first-scene.png" "$SHOTS/first-scene-english.png" 340 420 ||
    { echo "demo: the language switch left the title as it was" >&2; exit 1; }
  # The loading screen half a second after its scene loaded: faded in over the whole
  # screen (its purple in the corners), its white square above the middle.
  LOADING="102,51,153"
  python3 scripts/png_pixels.py "$SHOTS/loading-screen.png" 1280 720 "0,0=$LOADING" "1279,0=$LOADING" \
    "0,719=$LOADING" "1279,719=$LOADING" "640,420=255,255,255" "640,150=$LOADING" ||
    { [ "$QUIET" = 0 ] || cat "$WORK/first.log"; echo "demo: the screenshot loading-screen.png is not right" >&2; exit 1; }
  [ "$(head -c 4 "$SHOTS/mix.wav" 2>/dev/null)" = RIFF ] || { echo "demo: no mix in $SHOTS/mix.wav" >&2; exit 1; }
  python3 scripts/mix_check.py "$SHOTS/mix.wav" || { echo "demo: the mix in $SHOTS/mix.wav is not right" >&2; exit 1; }
fi
expect first "Demo: demogame needs a download: not installed"
expect first "Demo: entry icon: Farm Fun ${URL}promote/icon.png"
expect first "Demo: own interstitial queued: Farm Fun"
expect first "--> download_files count: 2"
expect first "Demo: download of demogame completed"
expect first "Demo: local state saved: demogame version $VERSION, Latest"
expect_subgame first "$VERSION"

run second
expect second "Demo: the PlayButton was tapped: its handler ran"
expect second "Demo: demogame is installed at version $VERSION: starting it without a download"
expect second "Demo: downloading demogame" absent
expect_subgame second "$VERSION"

# The update: demogame's tree but for its version and one line of its GameMain,
# published beside version 1, and the catalogue naming the new version. Only the
# package "demogame/main" (the scripts) changes; "demogame/board" packs to the same bytes.
cp -r demo/game-src "$WORK/game-src-$UPDATE"
edit "$WORK/game-src-$UPDATE/pack.json" "s/\"version\": $VERSION,/\"version\": $UPDATE,/"
edit "$WORK/game-src-$UPDATE/Assets/Game/demogame/LuaScripts/GameMain.lua.txt" \
  "s/^local CONTENT_VERSION = $VERSION\$/local CONTENT_VERSION = $UPDATE/"
pack_game "$WORK/game-src-$UPDATE" "$UPDATE"
edit "$WORK/served/summary" "/\"demogame\": {/,/}/ s/\"version\": $VERSION,/\"version\": $UPDATE,/"

run third
expect third "Demo: catalogue: demogame version $UPDATE (Demo Game)"
expect third "Demo: demogame needs an update: catalogue version $UPDATE is newer than the installed version $VERSION"
expect third "Demo: downloading demogame from ${URL%/}/game/demogame/$UPDATE/AssetBundle/"
for state in DownloadManifeset DownloadAssetBundle CopyCacheFile Completed; do
  expect third "Demo: download $state,"
done
expect third "--> download_files count: 1"
expect third "game/demogame/$UPDATE/AssetBundle/demogame/main"
expect third "game/demogame/$UPDATE/AssetBundle/demogame/board" absent
expect third "Demo: download fetched"
expect third "Demo: local state saved: demogame version $UPDATE, Latest"
expect_subgame third "$UPDATE"
expect third "demogame: content version $VERSION" absent

echo "demo: the first run downloaded demogame and started it; the second started it without a download;" \
  "the third updated it to version $UPDATE, fetching only its changed package, and started it"
[ -z "$SHOTS" ] || echo "demo: the first run's screens and its mix are in $SHOTS"
