#!/usr/bin/env bash
# Installs what is missing, builds, and runs the demo app's main road twice
# against a local resource server: the first run finds no sub-game, downloads
# "demogame" and starts it; the second run, over the same data folder, finds it
# installed and starts it without a download. Exits 0 only when both runs
# ended well and the sub-game's board scene came up ("Start", "Update").
#
#   scripts/demo.sh [--arbo PATH] [--quiet]
#     --arbo PATH   use this arbo binary (no install, no build); the tests do
#     --quiet       print only the summary, the logs only when a run failed
set -euo pipefail

ARBO=""
QUIET=0
while [ $# -gt 0 ]; do
  case "$1" in
    --arbo) ARBO="$(realpath "${2:?--arbo needs a path}")"; shift 2 ;;
    --quiet) QUIET=1; shift ;;
    *) echo "usage: scripts/demo.sh [--arbo PATH] [--quiet]" >&2; exit 2 ;;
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
mkdir -p "$WORK/app"
cp -r demo/Resources demo/app.json demo/plugin.json "$WORK/app/"
"$ARBO" pack demo/content-src "$WORK/app/StreamingAssets/AssetBundle/mainapp" >"$WORK/pack.log" 2>&1 ||
  { cat "$WORK/pack.log"; exit 1; }

# The served folder: the sub-game's content where the content-address rule
# points (game/<name>/<catalogue version>/AssetBundle/), and the catalogue.
VERSION=1  # demogame's version in demo/server/summary.json (and demo/game-src/pack.json)
"$ARBO" pack demo/game-src "$WORK/served/game/demogame/$VERSION/AssetBundle" >>"$WORK/pack.log" 2>&1 ||
  { cat "$WORK/pack.log"; exit 1; }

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

# run NAME: one run of the app over the shared data folder, its log in $WORK/NAME.log.
run() {
  local code=0
  "$ARBO" run "$WORK/app" --data "$WORK/data" --server "$URL" --script demo/script.txt --frames 3000 --realtime \
    >"$WORK/$1.log" 2>&1 || code=$?
  [ "$QUIET" = 1 ] || { echo "---------------- $1"; cat "$WORK/$1.log"; }
  if [ "$code" != 0 ]; then
    [ "$QUIET" = 0 ] || cat "$WORK/$1.log"
    echo "demo: the $1 run exited with code $code" >&2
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

# expect_subgame NAME: the run started demogame from the board scene of its package
# (the pieces' behaviours, their injections with the board's reportEvery winning
# over Blue's own, their class script's Awake, Start and Update) and quit well.
expect_subgame() {
  local line
  for line in "Demo: launch behaviour Start: the main road begins" "demogame: GameMain.Start()" \
    "demogame: scene demogame_Board loaded" "demogame: Blue Awake: speed -30, reports every 60 frames, on Board" \
    "demogame: Red Start" "demogame: Red Update 60: at 90 degrees" "Demo: done"; do
    expect "$1" "$line"
  done
}

run first
expect first "Demo: demogame needs a download: not installed"
expect first "Demo: download of demogame completed"
expect_subgame first

run second
expect second "Demo: demogame is installed at version $VERSION: starting it without a download"
expect second "Demo: downloading demogame" absent
expect_subgame second

echo "demo: the first run downloaded demogame and started it; the second started it without a download"
