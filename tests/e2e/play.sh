#!/usr/bin/env bash
# A stage played from a saved game to a new save, as a player would, on the
# real game under Xvfb with real X key events (xdotool): "Yes" to the
# window-mode question, Space for the title menu, "ロード" and slot 1 (a
# fixture save), then on the city map Down to 北港, Space for its menu and
# Space on "Stage1". In the battle the player stands still and fires ahead
# (Space) and homing shots (Z): 北港's first two tanks stand in the line of
# fire. The same presses page through the opening and ending scripts. In the
# save menu: Down to "セーブする", Space, Down to slot 2, Space; the city map
# comes back. Close and "Yes" end the game; a second start shows slot 2 on
# the title's "ロード" list with a date, as long as the fixture's dated slots.
#
# Screenshots stay in <build folder>/e2e-play/; with TG_UPDATE_DOCS=1 the
# battle and the save menu are also copied to docs/battle.png and
# docs/save-menu.png.
#   play.sh <tessarin-grux> <build folder>
set -u
exe=$(realpath "$1")
build=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x11.bash"
need_tools xvfb-run xwininfo xdotool import convert compare timeout
rerun_under_xvfb "$@"
# The game traces every data file it reads; the end of it is enough.
fail() {
  echo "FAIL: $*"
  echo "--- end of the game's output:"; tail -n 15 "$log"
  echo "--- screenshots in $shots"
  exit 1
}

shots="$build/e2e-play"
rm -rf "$shots"
mkdir -p "$shots/run"
log="$shots/game-output.txt"
: >"$log"
cp -r "$build/GameData" "$shots/run/"
cp -r "$build/fixtures/saves/GameData/." "$shots/run/GameData/" || fail "no fixture save slots"
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
unset TG_TEST_MESSAGEBOX_ANSWERS
cd "$shots/run"
pid=
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null' EXIT

# The save menu on its own: a black screen with the menu in the top-left corner.
save_menu_shown() {
  shot probe
  gt 0.03 "$(mean probe 600 400 200 150)" && gt "$(brightest probe 140 60 10 10)" 0.3
}
# Width of what is not black in one row of the title's slot list (a date
# makes "DataN:" + text several times as long as "DataN:None").
row_width() { bbox "$1" 370 20 215 "$2" | awk '{print $1}'; }
# --- first start: slot 1 loaded on the title
start_game
load_first_slot

# --- the city map: 北港, "Stage1"
sleep 3.5
kill -0 "$pid" 2>/dev/null || fail "the game ended on the way to the city map"
shot citymap
gt "$(mean citymap 800 280 0 100)" 0.15 || fail "no city map"
hold Down 0.15
sleep 0.4
hold space 0.15
sleep 0.5
hold space 0.15
sleep 2.5

# --- the battle: fire until the save menu comes (opening, fight, ending).
began=$SECONDS
battle_shot=
until save_menu_shown; do
  kill -0 "$pid" 2>/dev/null || fail "the game ended in the battle"
  [ $((SECONDS - began)) -lt 60 ] || fail "no save menu within 60 s of the battle"
  hold z 0.1
  hold space 0.3
  sleep 0.1
  # The first frame with both tanks still standing is the docs' battle.
  if [ -z "$battle_shot" ] && [ $((SECONDS - began)) -ge 3 ]; then
    cp "$shots/probe.png" "$shots/battle.png"
    battle_shot=1
  fi
done
echo "play: save menu after $((SECONDS - began)) s of battle"

# --- the save menu: wait for its fade-in, then "セーブする" and slot 2. The
# menu looks at the keys every 0.1 s: a 0.06 s press is seen at most once,
# perhaps not at all, so every press is checked on the screen and repeated.
sleep 2
shot savemenu-in
slot2=GameData/Save/SaveData2E.Dat
before=$(cksum "$slot2" 2>/dev/null)
for _ in $(seq 8); do
  [ "$(blinking_row 105 130 20 55 82)" = 2 ] && break
  hold Down 0.06
  sleep 0.3
done
[ "$(blinking_row 105 130 20 55 82)" = 2 ] || fail "Down did not reach \"セーブする\""
for _ in $(seq 8); do
  gt "$(brightest probe 300 70 260 28)" 0.5 && break
  hold space 0.06
  sleep 0.4
  shot probe
done
gt "$(brightest probe 300 70 260 28)" 0.5 || fail "the slot list did not open after \"セーブする\""
for _ in $(seq 8); do
  [ "$(blinking_row 250 300 18 28 52 77)" = 2 ] && break
  hold Down 0.06
  sleep 0.3
done
[ "$(blinking_row 250 300 18 28 52 77)" = 2 ] || fail "Down did not reach slot 2"
shot savemenu
# The save acts once per press, so this press is held past one key check
# (0.1 s) to be seen for sure.
for _ in $(seq 8); do
  [ "$(cksum "$slot2" 2>/dev/null)" != "$before" ] && break
  hold space 0.15
  sleep 0.5
done
[ "$(cksum "$slot2" 2>/dev/null)" != "$before" ] || fail "slot 2 was not written"
sleep 4
shot back
gt "$(mean back 800 280 0 100)" 0.15 || fail "no city map after saving"
close_and_confirm "$win"

# --- second start: the title's slot list shows slot 2 with a date, as wide
# as the fixture's dated slot 3 ("Data2:None" is a third as wide). Short
# presses: the title takes a held key once every 0.1 s.
start_game
sleep 3
for _ in $(seq 12); do
  hold space 0.05
  sleep 0.5
  shot slots
  w1=$(row_width slots 417)
  [ -n "$w1" ] && [ "$w1" -gt 200 ] && break
done
[ -n "$w1" ] && [ "$w1" -gt 200 ] || fail "the title's slot list did not open"
w2=$(row_width slots 441)
w3=$(row_width slots 465)
echo "play: slot rows $w1 $w2 $w3 px wide"
[ -n "$w2" ] && [ "$w2" -gt 200 ] || fail "slot 2 has no date on the title's list ($w1 $w2 $w3)"
close_and_confirm "$win"

if [ "${TG_UPDATE_DOCS:-}" = 1 ]; then
  mkdir -p "$here/../../docs"
  cp "$shots/battle.png" "$here/../../docs/battle.png"
  cp "$shots/savemenu.png" "$here/../../docs/save-menu.png"
fi
rm -rf "$shots/screen.png" "$shots/run/GameData"
echo "play: ok"
