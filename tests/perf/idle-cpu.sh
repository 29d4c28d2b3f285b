#!/usr/bin/env bash
# Measures the game's CPU use while the title sits idle under Xvfb (Mesa's
# software renderer): percent of one core over a number of seconds.
#   tests/perf/idle-cpu.sh [build folder] [seconds]
# Extra environment (LP_NUM_THREADS=0, ...) is passed on to the game.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${2:-10}
if [ -z "${DISPLAY:-}" ]; then exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$0" "$build" "$seconds"; fi
cd "$build"
TG_TEST_MESSAGEBOX_ANSWERS=yes ./tessarin-grux >/dev/null 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
sleep 4  # past start-up and the fade
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
t0=$(ticks)
sleep "$seconds"
t1=$(ticks)
hz=$(getconf CLK_TCK)
awk -v a="$t0" -v b="$t1" -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.1f %% of one core\n", (b - a) * 100 / hz / s }'
