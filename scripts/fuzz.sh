#!/usr/bin/env bash
# Fuzzes the parsers: scripts/fuzz.sh [SECONDS] [NAMES...]
# Installs what is missing (clang 16 and its libFuzzer runtime too), builds the
# harnesses of fuzz/ with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer (build-fuzz), and runs each named harness (all by
# default) for SECONDS (60 by default) on a copy of its seed corpus. New inputs
# go to build-fuzz/corpus/NAME, crashing ones to build-fuzz/crashes/NAME. Exits 1
# naming every harness that found a crash, a leak, a hang or a sanitizer report.
# ARBO_BUILD_JOBS caps the build's parallel jobs; ARBO_FUZZ_FLAGS adds libFuzzer
# flags (say "-fork=4 -ignore_ooms=1" to go on past a find).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
if [ $# -gt 0 ] && [[ "$1" =~ ^[0-9]+$ ]]; then
  seconds="$1"
  shift
fi
if [ "$seconds" -lt 1 ]; then
  echo "usage: scripts/fuzz.sh [SECONDS] [NAMES...]" >&2
  exit 2
fi

# The harness names, as fuzz/CMakeLists.txt lists them.
mapfile -t all < <(sed -n '/^set(ARBO_FUZZ_HARNESSES/,/^)/{/^set(/d;/^)/d;s/#.*//;s/[[:space:]]//g;/./p}' fuzz/CMakeLists.txt)
names=("$@")
[ ${#names[@]} -gt 0 ] || names=("${all[@]}")
for name in "${names[@]}"; do
  if ! printf '%s\n' "${all[@]}" | grep -qx -- "$name"; then
    echo "fuzz: no harness named $name (there are: ${all[*]})" >&2
    exit 2
  fi
done

bash scripts/install-deps.sh
missing=()
# Clang 16 is the first to take the C++20 the code uses (lambdas capturing structured
# bindings); Debian 12 ships it beside its default clang 14.
for p in clang-16 libclang-rt-16-dev; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build=build-fuzz
launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi
echo "== building the harnesses ($build)"
# Every library is instrumented for coverage; only the harnesses link libFuzzer.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
  -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link" -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" \
  -DARBO_SANITIZE=ON -DARBO_FUZZ=ON -DARBO_TESTS=ON -DARBO_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" --target fuzz_all -j "${ARBO_BUILD_JOBS:-$(nproc)}"

symbolizer="$(command -v llvm-symbolizer-16 || command -v llvm-symbolizer || true)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1${symbolizer:+:external_symbolizer_path=$symbolizer}:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
# The harnesses write their inputs to files: on tmpfs when there is one, since
# rewriting a file on ext4 waits for the disk.
scratch_root="$PWD/$build/tmp"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then scratch_root="/dev/shm/arbo-fuzz.$$"; fi
trap 'rm -rf "/dev/shm/arbo-fuzz.$$"' EXIT
read -r -a extra <<<"${ARBO_FUZZ_FLAGS:-}"
failed=()
for name in "${names[@]}"; do
  corpus="$build/corpus/$name" crashes="$build/crashes/$name" scratch="$scratch_root/$name" log="$build/logs/$name.log"
  mkdir -p "$corpus" "$crashes" "$build/logs"
  rm -rf "$scratch" && mkdir -p "$scratch"
  found_before="$(ls "$crashes" | wc -l)"
  for seed in fuzz/corpus/"$name"/*; do
    [ -e "$corpus/$(basename "$seed")" ] || cp "$seed" "$corpus/"
  done
  echo "== $name: ${seconds} s"
  # A hang of 10 s on one input counts as a find too.
  status=0
  TMPDIR="$scratch" "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 \
    -artifact_prefix="$crashes/" -print_final_stats=1 "${extra[@]}" "$corpus" >"$log" 2>&1 || status=$?
  if [ "$status" -eq 0 ] && [ "$(ls "$crashes" | wc -l)" -eq "$found_before" ]; then
    grep -E '^(stat::number_of_executed_units|stat::new_units_added):' "$log" | tr '\n' ' ' || true
    echo
  else
    failed+=("$name")
    echo "fuzz: $name FOUND A CRASH (log: $log; inputs in $crashes)"
    grep -E "ERROR|SUMMARY|Test unit written|^$name: " "$log" | sort -u | head -8 || true
  fi
  rm -rf "$scratch"
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: crashes found by: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: no crash in ${names[*]}"
