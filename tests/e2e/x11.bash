# Shared by the end-to-end scripts: finding and driving the game's windows
# under Xvfb. Expects $log (the game's output) and $pid (the game), and $shots
# (a screenshot folder) when there is one.

# In the sanitizer build the GLX driver's own one-time allocations, freed by
# no one when it is unloaded, would turn the exit code into a leak report;
# leaks are checked by the unit and offscreen tests, not here.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

fail() {
  echo "FAIL: $*"
  echo "--- game output:"; cat "$log"
  [ -n "${shots:-}" ] && echo "--- screenshots in $shots"
  exit 1
}

# Window id of the top-level window with exactly this caption, or nothing.
find_window() { xwininfo -root -tree | grep -F "\"$1\":" | awk '{print $1; exit}'; }
wait_window() {
  local w
  for _ in $(seq 100); do
    w=$(find_window "$1")
    [ -n "$w" ] && { echo "$w"; return 0; }
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
wait_gone() {
  for _ in $(seq 50); do
    [ -z "$(find_window "$1")" ] && return 0
    sleep 0.1
  done
  return 1
}
press() {  # press WINDOW KEY: focus the window and type the key
  xdotool windowfocus "$1" 2>/dev/null
  sleep 0.2
  xdotool key "$2"
}
