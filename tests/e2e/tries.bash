#!/usr/bin/env bash
# Runs one end-to-end script up to TG_E2E_TRIES times (3 unless set) until it
# passes. The scripts press keys against a real window on the real clock, and
# a loaded machine may drop a press; no other test is tried twice. Every
# failed try is shown, and kept with its reason (the failing check or the
# time limit, and the last lines before it) in <build>/e2e-retried/NAME.txt,
# which `./tg.sh test` lists at the end of the run, passed or not.
#   tries.bash SCRIPT <tessarin-grux> <build folder>
set -u
script=$1
build=$(cd "$3" && pwd)
name=$(basename "$script" .sh)
tries=${TG_E2E_TRIES:-3}
record="$build/e2e-retried/$name.txt"
out=$(mktemp)
trap 'rm -f "$out"' EXIT
rm -rf "$record" "$build/e2e-retried/$name-try"*
for try in $(seq "$tries"); do
  began=$SECONDS
  bash "$script" "$2" "$build" 2>&1 | tee "$out"
  rc=${PIPESTATUS[0]}
  if [ "$rc" -eq 0 ]; then
    [ "$try" -gt 1 ] && echo "e2e.$name: passed at try $try" >>"$record"
    exit 0
  fi
  mkdir -p "$build/e2e-retried"
  {
    reason=$(grep -m1 '^FAIL: ' "$out")
    echo "e2e.$name: try $try of $tries failed after $((SECONDS - began)) s (exit code $rc): ${reason:-no failing check named}"
    tail -n 12 "$out" | sed 's/^/    /'
  } >>"$record"
  # The try's screenshots stay beside its record.
  if [ -d "$build/e2e-$name" ]; then
    rm -rf "$build/e2e-$name/run/GameData" "$build/e2e-retried/$name-try$try"
    mv "$build/e2e-$name" "$build/e2e-retried/$name-try$try"
    echo "    screenshots in $build/e2e-retried/$name-try$try" >>"$record"
  fi
  echo "=== e2e.$name: try $try of $tries failed"
done
echo "e2e.$name: failed at every try" >>"$record"
exit 1
