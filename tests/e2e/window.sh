#!/usr/bin/env bash
# The real game under Xvfb, played as a player would: the window-mode
# question is answered with the keyboard on SDL's own message box, the window
# is checked (caption and an 800 x 600 client area, or the whole screen in
# full-screen mode), and closing it asks for confirmation: "No" plays on,
# "Yes" ends the game with exit code 0. In an empty folder the game ends with
# code 1 and names the reason in a box.
#   window.sh <tessarin-grux> <build folder>
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x11.bash"
e2e_script "$@"

game_folder window

client_size() { xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }

start_game() {
  launch_game
}

question="確認"
title="Tessarin Grux Ver1.00"
confirm="終了確認"

# --- windowed: "Yes" (Return, the default button) to the window-mode question
start_game
box=$(wait_window "$question") || fail "no window-mode question"
press "$box" Return
win=$(wait_window "$title") || { wait "$pid"; fail "no game window"; }
sleep 1
kill -0 "$pid" 2>/dev/null || { wait "$pid"; fail "the game ended by itself"; }
xwininfo -id "$win" | grep -q "Map State: IsViewable" || fail "the window is not shown"
size=$(client_size "$win")
[ "$size" = "800x600" ] || fail "client area is $size, not 800x600"

# Idle CPU of the running game over two seconds (reported, not judged: it
# depends on the renderer and on what else the machine runs).
ticks=$(getconf CLK_TCK)
t0=$(awk '{print $14 + $15}' "/proc/$pid/stat")
sleep 2
t1=$(awk '{print $14 + $15}' "/proc/$pid/stat")
echo "idle CPU of the running game: $(( (t1 - t0) * 100 / (2 * ticks) ))% of one core"

# A close request answered "No" (Escape) plays on.
press "$win" alt+F4
box=$(wait_window "$confirm") || fail "no exit confirmation"
press "$box" Escape
wait_gone "$confirm" || fail "the exit confirmation stays open"
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "the game ended after \"No\""
[ -n "$(find_window "$title")" ] || fail "the window is gone after \"No\""

# Answered "Yes", the game ends with exit code 0.
press "$win" alt+F4
box=$(wait_window "$confirm") || fail "no exit confirmation the second time"
press "$box" Return
wait "$pid"
rc=$?
pid=
[ "$rc" -eq 0 ] || fail "exit code $rc after \"Yes\""
echo "windowed: ok"

# --- full screen: "No" (Escape), then the hint box, then the whole screen
start_game
box=$(wait_window "$question") || fail "no window-mode question (full screen run)"
press "$box" Escape
# The hint has the same caption: wait for a box that is not the question.
hint=
for _ in $(seq 100); do
  hint=$(find_window "$question")
  [ -n "$hint" ] && [ "$hint" != "$box" ] && break
  hint=
  sleep 0.1
done
[ -n "$hint" ] || fail "no full-screen hint"
press "$hint" Return
win=$(wait_window "$title") || fail "no game window (full screen run)"
sleep 1
size=$(client_size "$win")
[ "$size" = "1024x768" ] || fail "full-screen window is $size, not the 1024x768 screen"
press "$win" alt+F4
box=$(wait_window "$confirm") || fail "no exit confirmation (full screen run)"
press "$box" Return
wait "$pid"
rc=$?
pid=
[ "$rc" -eq 0 ] || fail "exit code $rc after \"Yes\" (full screen run)"
echo "full screen: ok"
rm -rf "$shots/run/GameData"

# --- an empty folder: the failed start-up names its reason in a box too,
# for a player who started the game from a desktop and reads no terminal
TG_TEST_MESSAGEBOX_ANSWERS=yes "$exe" >"$log" 2>&1
rc=$?
[ "$rc" -eq 1 ] || fail "exit code $rc in an empty folder, not 1"
grep -q '^tessarin-grux: start-up failed: ' "$log" || fail "standard error does not name the failed start-up"
grep -q '^tessarin-grux: test answer "ok" to box "Tessarin Grux": start-up failed: ' "$log" ||
  fail "no box names the failed start-up"
echo "empty folder: ok"
