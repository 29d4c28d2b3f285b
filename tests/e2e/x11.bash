# Shared by the end-to-end scripts: finding and driving the game's windows
# under Xvfb. Expects $log (the game's output) and $pid (the game), and $shots
# (a screenshot folder) and $origin (the client area's top-left on the screen,
# "X+Y") for the screenshot helpers.

# In the sanitizer build the GLX driver's own one-time allocations, freed by
# no one when it is unloaded, would turn the exit code into a leak report;
# leaks are checked by the unit and offscreen tests, not here.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# need_tools TOOL...: stop with a clear message when one is missing.
need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null ||
      { echo "$(basename "$0"): $tool is not installed (./tg.sh installs it)"; exit 1; }
  done
}
# rerun_under_xvfb ARGS...: runs the calling script again, once, on an Xvfb
# server of its own (the server picks a free display number, so runs side by
# side do not meet), under a hard time limit: TG_E2E_TIME_LIMIT seconds, 600
# unless the script or the caller sets it. A run that reaches it is killed
# with everything it started, and says so.
rerun_under_xvfb() {
  if [ -z "${TG_E2E_UNDER_XVFB:-}" ]; then
    local limit=${TG_E2E_TIME_LIMIT:-600} dir server display rc
    dir=$(mktemp -d)
    # -noreset: by default the server resets whenever its last client leaves
    # (a game that ends, a screenshot), and a game started during the reset
    # finds no display.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/server.log" &
    server=$!
    # The server writes its display number once it takes connections.
    for _ in $(seq 600); do
      display=$(cat "$dir/display" 2>/dev/null)
      [ -n "$display" ] && break
      kill -0 "$server" 2>/dev/null || break
      sleep 0.1
    done
    # ... and must answer a client before the game is started.
    for _ in $(seq 100); do
      [ -n "$display" ] || break
      DISPLAY=":$display" xwininfo -root >/dev/null 2>&1 && break
      sleep 0.1
    done
    if [ -z "$display" ] || ! DISPLAY=":$display" xwininfo -root >/dev/null 2>&1; then
      echo "FAIL: no Xvfb server answers${display:+ on :$display}"; cat "$dir/server.log"
      kill "$server" 2>/dev/null; rm -rf "$dir"; exit 1
    fi
    # timeout signals the whole process group: the script, the game and the tools.
    DISPLAY=":$display" TG_E2E_UNDER_XVFB=1 timeout -k 10 "$limit" bash "$0" "$@"
    rc=$?
    if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
      echo "FAIL: killed at the time limit of $limit s"
    fi
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    rm -rf "$dir"
    exit "$rc"
  fi
  display_answers || { echo "FAIL: the X server on $DISPLAY does not answer"; exit 1; }
}

# display_answers: up to 10 s until the X server takes a client. On a busy
# machine it may not answer yet; a game started then finds no X display.
display_answers() {
  for _ in $(seq 100); do
    xwininfo -root >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# launch_game: the game in the background once the X server answers, its
# output appended to $log; sets pid.
launch_game() {
  display_answers || fail "the X server on $DISPLAY does not answer; the game was not started"
  "$exe" >>"$log" 2>&1 &
  pid=$!
}

# e2e_script ARGS: what every end-to-end script starts with, given its own
# arguments (<tessarin-grux> <build folder>): sets exe and build, checks the
# tools, and runs the script again on an Xvfb server of its own.
e2e_script() {
  exe=$(realpath "$1")
  build=$(cd "$2" && pwd)
  need_tools Xvfb xwininfo xdotool import convert compare timeout
  rerun_under_xvfb "$@"
}

# The game traces every data file it reads; the end of it is enough.
fail() {
  echo "FAIL: $*"
  echo "--- end of the game's output:"; tail -n 15 "$log"
  [ -n "${shots:-}" ] && echo "--- screenshots in $shots"
  exit 1
}

# game_folder NAME [FOLDER...]: screenshots in <build>/e2e-NAME/ and a game
# folder of its own in its run/, holding the build's GameData/ with each
# FOLDER's GameData/ copied over it (fixture saves, fixture stages), and a
# configuration folder of its own (config/: the default key bindings, and
# what the run saves stays there); the game's output goes to game-output.txt.
# Expects $build; sets shots and log, and runs the rest of the script in that
# folder on the X display with no sound card. Runs side by side, even of the
# same build, share nothing but the build's files they read.
game_folder() {
  shots="$build/e2e-$1"
  shift
  rm -rf "$shots"
  mkdir -p "$shots/run" "$shots/config"
  log="$shots/game-output.txt"
  : >"$log"
  cp -r "$build/GameData" "$shots/run/"
  local extra
  for extra in "$@"; do
    cp -r "$extra/GameData/." "$shots/run/GameData/" || fail "no $extra/GameData"
  done
  export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
  export XDG_CONFIG_HOME="$shots/config"
  unset TG_TEST_MESSAGEBOX_ANSWERS
  cd "$shots/run" || fail "no game folder"
  pid=
  trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; xdotool keyup space 2>/dev/null' EXIT
}

# Window id of the top-level window with exactly this caption, or nothing.
find_window() { xwininfo -root -tree | grep -F "\"$1\":" | awk '{print $1; exit}'; }
wait_window() {  # up to 30 s: a sanitizer build on a busy machine starts slowly
  local w
  for _ in $(seq 300); do
    w=$(find_window "$1")
    [ -n "$w" ] && { echo "$w"; return 0; }
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
wait_gone() {
  for _ in $(seq 100); do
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
hold() {  # hold KEY SECONDS: a real press held for a while (the game polls every 0.033 s)
  xdotool keydown "$1"
  sleep "$2"
  xdotool keyup "$1"
}

# tap KEY: one press, held past the game's input poll (0.033 s) but not long
# enough for a menu that looks every 0.1 s and acts once per press to take it
# twice; $press_hold seconds where a menu acts on a held key at every look.
tap() { hold "$1" "${press_hold:-0.12}"; }

# until_seen SECONDS CHECK...: screenshots ("now") until CHECK holds on one.
until_seen() {
  local end
  end=$(awk -v t="$EPOCHREALTIME" -v d="$1" 'BEGIN { printf "%.3f", t + d }')
  shift
  while :; do
    shot now
    "$@" && return 0
    gt "$EPOCHREALTIME" "$end" && return 1
    sleep 0.1
  done
}
# press_until KEY WHAT CHECK...: presses KEY until CHECK holds ($press_wait
# seconds after each press, 3 unless set), 6 presses at most; WHAT names the
# step when it fails.
press_until() {
  local key=$1 what=$2
  shift 2
  for _ in 1 2 3 4 5 6; do
    tap "$key"
    until_seen "${press_wait:-3}" "$@" && return 0
    kill -0 "$pid" 2>/dev/null || fail "the game ended: $what"
  done
  fail "$what"
}
# move_until KEY TARGET WHAT WHERE...: presses KEY until WHERE (run on the
# latest shot) prints TARGET, waiting after each press until it prints
# something else, so that a press that was seen is not repeated.
moved() { [ "$("${move_where[@]}")" != "$move_was" ]; }
move_until() {
  local key=$1 target=$2 what=$3
  shift 3
  move_where=("$@")
  shot now
  move_was=$("$@")
  for _ in $(seq 10); do
    [ "$move_was" = "$target" ] && return 0
    tap "$key"
    until_seen 1.5 moved
    move_was=$("$@")
    [ -n "${TG_E2E_TRACE:-}" ] && echo "move_until $key: at \"$move_was\", for \"$target\""
  done
  [ "$move_was" = "$target" ] || fail "$what (still at \"$move_was\")"
}

# The screen position "X+Y" of a window's client area.
client_origin() {
  xwininfo -id "$1" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} END {print x "+" y}'
}
# shot NAME: the client area (800 x 600) as $shots/NAME.png
shot() {
  import -window root -crop "800x600+$origin" +repage "$shots/$1.png" 2>/dev/null ||
    fail "cannot take a screenshot"
}
# gray mean (0..1) of a rectangle W H X Y of a screenshot
mean() { convert "$shots/$1.png" -crop "$2x$3+$4+$5" +repage -colorspace gray -format "%[fx:mean]" info:; }
# color NAME CHANNEL W H X Y: mean of one channel (r, g or b; 0..1) of a rectangle
color() { convert "$shots/$1.png" -crop "$3x$4+$5+$6" +repage -format "%[fx:mean.$2]" info:; }
# brightest gray value (0..1) of a rectangle
brightest() { convert "$shots/$1.png" -crop "$2x$3+$4+$5" +repage -colorspace gray -format "%[fx:maxima]" info:; }
# bounding box "W H X Y" of what is not black in a rectangle
bbox() {
  convert "$shots/$1.png" -crop "$2x$3+$4+$5" +repage -fuzz 4% -format "%@" info: |
    sed 's/[x+]/ /g'
}
# number_shown NAME X Y W H COLOUR: the number a five-place display of the
# game's digit picture shows at (X, Y), W x H a place, on the shot NAME, or
# nothing where none shows. COLOUR is an -fx expression for how strongly a
# pixel has the display's colour (0..1), so the scene behind counts little.
# Each place is cut at half the display's strongest colour and matched
# against the ten cells of GameData/Texture/Number1.tga, so a display dimmed
# by a fade reads as one fully lit; a place with no digit is blank.
number_shown() {
  local at=$1 x=$2 y=$3 w=$4 h=$5 colour=$6 top cells i place diffs
  cells="$shots/cells-${w}x$h.png"
  if [ ! -f "$cells" ]; then
    convert GameData/Texture/Number1.tga -background black -flatten -colorspace gray \
      -crop 10x1@ +repage -resize "${w}x$h!" -threshold 50% +append "$cells" ||
      fail "cannot read the digit texture"
  fi
  convert "$shots/$at.png" -crop "$((5 * w))x$h+$x+$y" +repage -fx "$colour" \
    -colorspace gray "$shots/number.png"
  top=$(convert "$shots/number.png" -format '%[fx:maxima]' info:)
  gt "$top" 0.15 || return 0
  local out=""
  for i in 0 1 2 3 4; do
    convert "$shots/number.png" -crop "${w}x$h+$((w * i))+0" +repage "$shots/place.png"
    gt "$(convert "$shots/place.png" -format '%[fx:maxima]' info:)" "$(awk -v t="$top" 'BEGIN { print t * 0.7 }')" || continue
    # The place against every cell at once: the mean difference per cell.
    diffs=$(convert "$shots/place.png" -threshold "$(awk -v t="$top" 'BEGIN { print t * 70 }')%" \
      -duplicate 9 +append "$cells" -compose difference -composite -scale '10x1!' \
      -depth 16 txt:- | sed -n 's/^\([0-9]*\),0: (\([0-9]*\)[,)].*/\1 \2/p')
    out+=$(echo "$diffs" | sort -k2 -n | head -1 | cut -d' ' -f1)
  done
  echo "$out"
}
gt() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }
near() { [ "$1" -ge $(($2 - 2)) ] && [ "$1" -le $(($2 + 2)) ]; }

# blinking_row X W H Y1 Y2...: which of the menu rows at Y1, Y2... holds the
# blinking cursor (1, 2, ...), or 0 while that is not clear: the row that
# changes most over six shots in a second, if it stands out from every other
# row. Rows of unlike texts are told apart by their change alone.
blinking_row() {
  local x=$1 w=$2 h=$3 n y
  shift 3
  for n in 1 2 3 4 5 6; do shot "blink$n"; sleep 0.12; done
  for y in "$@"; do
    for n in 1 2 3 4 5 6; do echo "$(mean "blink$n" "$w" "$h" "$x" "$y")"; done |
      awk 'NR == 1 { lo = hi = $1 } { if ($1 < lo) lo = $1; if ($1 > hi) hi = $1 } END { print hi - lo }'
  done | awk '{ v[NR] = $1 } END {
    for (i = 1; i <= NR; ++i) if (v[i] > v[best]) best = i
    for (i = 1; i <= NR; ++i) if (i != best && v[best] - v[i] < 0.03) best = 0
    print best + 0 }'
}

# differ A B W H X Y: RMSE (0..1) between the same rectangle of two screenshots.
differ() {
  convert "$shots/$1.png" -crop "$3x$4+$5+$6" +repage "$shots/a.png"
  convert "$shots/$2.png" -crop "$3x$4+$5+$6" +repage "$shots/b.png"
  compare -metric RMSE "$shots/a.png" "$shots/b.png" null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p'
}

# The row (1..3) of the title menu the cursor is on, or 0 while that is not
# clear: the only row that changes from shot to shot, as the cursor blinks.
cursor_row() { blinking_row 35 145 24 446 470 494; }

# close_and_confirm WINDOW: Alt+F4, "Yes" (Return) to the exit confirmation,
# and the game must end with exit code 0.
close_and_confirm() {
  press "$1" alt+F4
  local box rc
  box=$(wait_window "終了確認") || fail "no exit confirmation"
  press "$box" Return
  wait "$pid"
  rc=$?
  pid=
  [ "$rc" -eq 0 ] || fail "exit code $rc after \"Yes\""
}

# load_first_slot: on the title, Space for its menu, then decide on "ロード"
# and on slot 1. The title looks at a held key every 0.1 s, so a press may be
# seen once or twice; press again until the title fades. (title_shown is
# road.bash's.)
load_first_slot() {
  until_seen 60 title_shown || fail "no title"
  sleep 1
  hold space 0.08
  sleep 0.5
  shot title
  local dim
  dim=$(awk -v a="$(mean title 630 100 90 100)" 'BEGIN { print a * 0.8 }')
  for _ in $(seq 6); do
    hold space 0.08
    sleep 0.6
    shot title-after
    gt "$dim" "$(mean title-after 630 100 90 100)" && return 0
  done
  fail "the title did not fade out after choosing slot 1"
}

# start_game: the game (its output appended to $log), "Yes" to the
# window-mode question, then the game window: sets pid, win and origin.
start_game() {
  launch_game
  local box
  box=$(wait_window "確認") || { wait "$pid"; fail "no window-mode question"; }
  press "$box" Return
  win=$(wait_window "Tessarin Grux Ver1.00") || { wait "$pid"; fail "no game window"; }
  origin=$(client_origin "$win")
  xdotool windowfocus "$win" 2>/dev/null
}
