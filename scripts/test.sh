#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite twice (each test
# case in a process of its own): once with AddressSanitizer and
# UndefinedBehaviorSanitizer, once optimised as arbo ships (Release), where faults
# that only speed exposes show. Arguments go to both ctest runs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs="$(nproc)"

echo "== the sanitizer suite (build-test)"
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DARBO_SANITIZE=ON -DARBO_BENCH=OFF >/dev/null
cmake --build build-test
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-test --output-on-failure -j "$jobs" "$@"

echo "== the optimised suite (build-rel)"
cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DARBO_BENCH=OFF >/dev/null
cmake --build build-rel
ctest --test-dir build-rel --output-on-failure -j "$jobs" "$@"
