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
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x11.bash"
source "$here/road.bash"
e2e_script "$@"

# A game folder of its own: the demo campaign and the fixture save slots.
game_folder citymap "$build/fixtures/saves"

start_game

# --- the title: Space for the menu, then "ロード" and slot 1 (both first in
# their lists)
load_first_slot

# --- the city map: fade out of the title and fade in of the map (51 steps
# each), waited for on the screen
until_seen 30 eval 'city_map_shown && gt "$(brightest now 70 20 180 400)" 0.8' ||
  fail "no city map with 北港's caption after loading slot 1"
sleep 1
shot citymap
gt "$(mean citymap 800 280 0 100)" 0.15 || fail "no map model in the middle of the screen"
gt "$(brightest citymap 150 20 370 400)" 0.8 || fail "no city caption at (370, 400)"
gt "$(brightest citymap 70 20 180 400)" 0.8 || fail "no caption for 北港 at (180, 400)"
gt "$(brightest citymap 70 20 420 260)" 0.8 || fail "no caption for 鉄工街 at (420, 260)"
# 砂丘基地 is not in the fixture save's progress: no caption, no menu.
gt 0.8 "$(brightest citymap 90 20 620 140)" || fail "a caption for 砂丘基地, which is not open"

# Each press is followed by a look at the screen until its change shows, and
# repeated when the game did not see it (a busy machine can drop a press).
city_menu_items() {
  gt "$(differ citymap now 150 90 370 420)" 0.1 && gt "$(brightest now 130 80 380 430)" 0.8
}
press_wait=5 press_until space "Space did not open the city menu below its caption with its items" city_menu_items
cp "$shots/now.png" "$shots/citymenu.png"

press_wait=5 press_until Escape "Escape did not close the city menu" eval 'gt 0.05 "$(differ citymap now 150 90 370 420)"'

# Down moves to 北港 (the next id); Space opens its three stages.
move_until Down 1 "Down did not move the map's cursor to 北港" map_cursor
place_menu_items() {
  gt "$(differ citymap now 110 99 180 420)" 0.1 && gt "$(brightest now 100 90 190 425)" 0.8
}
press_wait=5 press_until space "no menu with stage items below 北港 after Down and Space" place_menu_items
move_until Down 2 "Down did not move to \"Stage2\"" lit_row 193 85 20 428 452
shot stage2

# Space on "Stage2": the map fades out into the battle, which draws its
# stage: the map's middle changes.
press_wait=10 press_until space "the map is still shown after choosing a stage" \
  eval 'not_city_map && gt "$(differ stage2 now 800 280 0 100)" 0.1'
kill -0 "$pid" 2>/dev/null || fail "the game ended after choosing a stage"

close_and_confirm "$win"
if [ "${TG_UPDATE_DOCS:-}" = 1 ]; then
  mkdir -p "$here/../../docs"
  cp "$shots/stage2.png" "$here/../../docs/city-map.png"
fi
rm -rf "$shots/screen.png" "$shots/a.png" "$shots/b.png" "$shots/run/GameData"
echo "citymap: ok"
