#!/usr/bin/env bash
# Follows docs/getting-started.md as it is written: its ```sh blocks, in order,
# in one bash in a fresh folder with ARBO first on PATH. Each ```text block after
# a step lists lines that the step must print; the last run must print the
# sub-game's start line. Loopback only, bounded in time; the steps' background
# jobs (the server) are killed at the end.
#
#   tests/app/getting_started.sh ARBO GUIDE
set -euo pipefail

ARBO="$(realpath "${1:?usage: getting_started.sh ARBO GUIDE}")"
GUIDE="$(realpath "${2:?usage: getting_started.sh ARBO GUIDE}")"
# The sub-game's start line, as the guide's last run prints it.
STARTED="[Info] mygame: started"
# The whole guide's bound; a step that hangs ends the test here.
LIMIT=240

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/bin" "$WORK/steps" "$WORK/here"
# By link, so that the app's pack.sh names the binary itself.
ln -s "$ARBO" "$WORK/bin/arbo"

# steps/NNN.sh for each sh block, steps/NNN.expect for the text blocks after step NNN.
awk -v dir="$WORK/steps" '
  state == "" && /^```sh$/ { step++; state = "sh"; out = sprintf("%s/%03d.sh", dir, step); next }
  state == "" && /^```text$/ {
    if (!step) { print "a text block before the first step" > "/dev/stderr"; exit 1 }
    state = "text"; out = sprintf("%s/%03d.expect", dir, step); next
  }
  state == "" && /^```/ { state = "other"; next }
  state != "" && /^```$/ { state = ""; next }
  state == "sh" || state == "text" { print > out }
' "$GUIDE"
shopt -s nullglob
steps=("$WORK"/steps/*.sh)
[ "${#steps[@]}" -gt 0 ] || { echo "getting_started: no sh blocks in $GUIDE" >&2; exit 1; }

{
  echo 'set -euo pipefail'
  # A timeout's TERM ends the steps through the EXIT trap, which stops the server.
  echo 'trap "exit 124" TERM INT HUP'
  echo 'trap '\''kill $(jobs -p) 2>/dev/null || true'\'' EXIT'
  for step in "${steps[@]}"; do
    echo "echo '@@@ step $(basename "$step" .sh)'"
    cat "$step"
  done
} >"$WORK/guide.sh"

code=0
(cd "$WORK/here" && PATH="$WORK/bin:$PATH" timeout -k 10 "$LIMIT" bash "$WORK/guide.sh") >"$WORK/guide.log" 2>&1 ||
  code=$?

fail() {
  echo "getting_started: $*" >&2
  echo "---------------- the steps' output" >&2
  cat "$WORK/guide.log" >&2
  exit 1
}
[ "$code" = 0 ] || fail "the steps ended with exit code $code"
for expect in "$WORK"/steps/*.expect; do
  step="$(basename "$expect" .expect)"
  printed="$(awk -v mark="@@@ step $step" '$0 == mark { on = 1; next } /^@@@ step / { on = 0 } on' "$WORK/guide.log")"
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    grep -qF -- "$line" <<<"$printed" || fail "step $step did not print \"$line\""
  done <"$expect"
done
grep -qF -- "$STARTED" "$WORK/guide.log" || fail "no step printed the sub-game's start line \"$STARTED\""
echo "getting_started: ${#steps[@]} steps ran as docs/getting-started.md writes them"
