#!/usr/bin/env bash
# Installs what is missing, builds, and runs the demo app headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DARBO_TESTS=OFF -DARBO_BENCH=OFF >/dev/null
cmake --build build --target arbo
# The shipped content: demo/content-src packed into the shipped read-only data.
build/app/arbo pack demo/content-src demo/StreamingAssets/AssetBundle/mainapp
DATA="$(mktemp -d)"
trap 'rm -rf "$DATA"' EXIT
build/app/arbo run demo --data "$DATA" --script demo/script.txt --frames 600 --realtime "$@"
