#!/usr/bin/env bash
# A new game's first visit to the shops and the garage, played as a player
# would on the real game under Xvfb with real X key events (xdotool): "Yes"
# to the window-mode question, Space for the title menu, "最初から始める",
# Space through the prologue to the city map; then a ガトリング砲 bought at
# "バレルスター", put on カイト's tank in the "ガレージ" and raised to level
# 2 at "重力屋" (shops.bash), each checked on the screen: the money drops by
# the price, the garage's stats name カイト as the one who carries it. Close
# and "Yes" end the game.
#
# Screenshots stay in <build folder>/e2e-shops/.
#   shops.sh <tessarin-grux> <build folder>
set -u
exe=$(realpath "$1")
build=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x11.bash"
source "$here/shops.bash"
need_tools xvfb-run xwininfo xdotool import convert compare timeout
rerun_under_xvfb "$@"
# The game traces every data file it reads; the end of it is enough.
fail() {
  echo "FAIL: $*"
  echo "--- end of the game's output:"; tail -n 15 "$log"
  echo "--- screenshots in $shots"
  exit 1
}

shots="$build/e2e-shops"
rm -rf "$shots"
mkdir -p "$shots/run"
log="$shots/game-output.txt"
: >"$log"
# A game folder of its own: a new game writes nothing, but the run stays apart.
cp -r "$build/GameData" "$shots/run/"
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
unset TG_TEST_MESSAGEBOX_ANSWERS
cd "$shots/run"
pid=
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; xdotool keyup space 2>/dev/null' EXIT
began=$SECONDS

start_game

# --- the title: Space for the menu, then "最初から始める" (row 2)
sleep 2.5
hold space 0.08
sleep 0.4
row=$(cursor_row)
for _ in $(seq 10); do
  [ "$row" = 2 ] && break
  hold Down 0.1
  sleep 0.3
  row=$(cursor_row)
done
[ "$row" = 2 ] || fail "the cursor never reached \"最初から始める\""
hold space 0.15

# --- the prologue: Space held turns a page every 0.1 s once it is typed
# out; it is let go once the message box is gone.
box_shown() { gt "$(mean "$1" 500 2 236 400)" 0.5 && gt 0.2 "$(mean "$1" 480 60 250 470)"; }
shops_until 20 box_shown now || fail "the prologue did not start"
xdotool keydown space
shops_until 90 eval '! box_shown now' || fail "the prologue did not end"
xdotool keyup space
# A press still held when the map took the keys opens the city menu.
shops_last=
shops_until 20 eval 'shops_city_menu now || shops_citymap' || fail "no city map after the prologue"
if shops_city_menu now; then
  shops_press Escape "Escape did not close the city menu" eval '! shops_city_menu now'
fi
shops_wait_citymap "after the prologue"
echo "shops: city map after $((SECONDS - began)) s"

buy_part
equip_part
customize_part

close_and_confirm "$win"
rm -rf "$shots/a.png" "$shots/b.png" "$shots/place.png" "$shots/run/GameData"
echo "shops: ok in $((SECONDS - began)) s"
