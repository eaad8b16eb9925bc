#!/usr/bin/env bash
# Installs what is missing, builds optimised, and runs the benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DARBO_TESTS=OFF -DARBO_BENCH=ON >/dev/null
cmake --build build-bench --target arbo_bench
build-bench/bench/arbo_bench --benchmark_repetitions=3 "$@"
