#!/usr/bin/env bash
# A stage played from a saved game to a new save, as a player would, on the
# real game under Xvfb with real X key events (xdotool): "Yes" to the
# window-mode question, Space for the title menu, "ロード" and slot 1 (a
# fixture save), then on the city map Down to 北港, Space for its menu and
# Space on "Stage1". In the battle the player stands still and fires ahead
# (Space) and homing shots (Z): the stage is the campaign run's fixture of
# 北港1, whose tanks stand in the line of fire (the demo's own stages are won
# from the picture alone by tests/gl/ScreenPilotGlTest.cpp). The same presses
# page through the opening and ending scripts. In the
# save menu: Down to "セーブする", Space, Down to slot 2, Space; the city map
# comes back. Close and "Yes" end the game; a second start shows slot 2 on
# the title's "ロード" list with a date, as long as the fixture's dated slots.
#
# Screenshots stay in <build folder>/e2e-play/; with TG_UPDATE_DOCS=1 the
# battle and the save menu are also copied to docs/battle.png and
# docs/save-menu.png.
#   play.sh <tessarin-grux> <build folder>
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x11.bash"
source "$here/road.bash"
e2e_script "$@"

game_folder play "$build/fixtures/saves" "$build/fixtures/campaign"

# Width of what is not black in one row of the title's slot list (a date
# makes "DataN:" + text several times as long as "DataN:None").
row_width() { bbox "$1" 370 20 215 "$2" | awk '{print $1}'; }
# The save menu; on the way, the first shot of the fight with both tanks
# still standing is kept as the docs' battle.
battle_shot=
save_menu_or_battle_shot() {
  if [ -z "$battle_shot" ] && battle_shown && [ $((SECONDS - began)) -ge 5 ]; then
    cp "$shots/now.png" "$shots/battle.png"
    battle_shot=1
  fi
  save_menu_shown
}

# --- first start: slot 1 loaded on the title, 北港's "Stage1" on the city map
start_game
load_first_slot
began=$SECONDS
play_stage 1 1 save_menu_or_battle_shot
echo "play: save menu after $((SECONDS - began)) s of battle"

# --- the save menu: "セーブする" and slot 2; the city map comes back.
save_into_slot 2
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
