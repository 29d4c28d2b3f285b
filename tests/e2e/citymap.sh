#!/usr/bin/env bash
# A saved game loaded on the title and the city map played as a player would
# on the real game under Xvfb, with real X key events (xdotool): "Yes" to the
# window-mode question, Space for the title menu, "ロード" and slot 1 (a
# fixture save: 北港 unlocked to its third stage, 鉄工街 open, 砂丘基地 not), then on the
# city map: Space opens the city menu, Escape closes it, Down moves to
# 北港, Space opens its menu with three stages, Down and Space choose
# "Stage2", and the map fades out into the battle. Close and "Yes" end it.
#
# Screenshots are checked against facts: the map model fills the middle of
# the screen, the captions stand where the map-item master puts them, the
# menus' frames appear below their captions, and the map is gone after the
# choice. They stay in <build folder>/e2e-citymap/; with TG_UPDATE_DOCS=1 the
# city map with 北港's menu open is also copied to docs/city-map.png.
#   citymap.sh <tessarin-grux> <build folder>
set -u
exe=$(realpath "$1")
build=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x11.bash"
need_tools xvfb-run xwininfo xdotool import convert compare timeout
rerun_under_xvfb "$@"

# A game folder of its own: the demo campaign and the fixture save slots.
game_folder citymap "$build/fixtures/saves"

start_game

# --- the title: Space for the menu, then "ロード" and slot 1 (both first in
# their lists)
load_first_slot

# --- the city map: fade out of the title and fade in of the map (51 steps each)
sleep 3.5
kill -0 "$pid" 2>/dev/null || fail "the game ended on the way to the city map"
shot citymap
gt "$(mean citymap 800 280 0 100)" 0.15 || fail "no map model in the middle of the screen"
gt "$(brightest citymap 150 20 370 400)" 0.8 || fail "no city caption at (370, 400)"
gt "$(brightest citymap 70 20 180 400)" 0.8 || fail "no caption for 北港 at (180, 400)"
gt "$(brightest citymap 70 20 420 260)" 0.8 || fail "no caption for 鉄工街 at (420, 260)"
# 砂丘基地 is not in the fixture save's progress: no caption, no menu.
gt 0.8 "$(brightest citymap 90 20 620 140)" || fail "a caption for 砂丘基地, which is not open"

hold space 0.15
sleep 0.5
shot citymenu
gt "$(differ citymap citymenu 150 90 370 420)" 0.1 || fail "Space did not open the city menu below its caption"
gt "$(brightest citymenu 130 80 380 430)" 0.8 || fail "no items in the city menu"

hold Escape 0.15
sleep 0.5
shot cancelled
gt 0.05 "$(differ citymap cancelled 150 90 370 420)" || fail "Escape did not close the city menu"

# Down moves to 北港 (the next id); Space opens its three stages.
hold Down 0.15
sleep 0.4
hold space 0.15
sleep 0.5
shot placemenu
gt "$(differ citymap placemenu 110 99 180 420)" 0.1 || fail "no menu below 北港 after Down and Space"
gt "$(brightest placemenu 100 90 190 425)" 0.8 || fail "no stage items in 北港's menu"
hold Down 0.15
sleep 0.4
shot stage2

# Space on "Stage2": the map fades out into the battle.
hold space 0.15
sleep 2.5
kill -0 "$pid" 2>/dev/null || fail "the game ended after choosing a stage"
shot battle
# The battle now draws its stage: the map's middle must have changed.
gt "$(differ stage2 battle 800 280 0 100)" 0.1 || fail "the map is still shown after choosing a stage"

close_and_confirm "$win"
if [ "${TG_UPDATE_DOCS:-}" = 1 ]; then
  mkdir -p "$here/../../docs"
  cp "$shots/stage2.png" "$here/../../docs/city-map.png"
fi
rm -rf "$shots/screen.png" "$shots/a.png" "$shots/b.png" "$shots/run/GameData"
echo "citymap: ok"
