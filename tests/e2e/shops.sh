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
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x11.bash"
source "$here/road.bash"
source "$here/shops.bash"
e2e_script "$@"

# A game folder of its own: a new game writes nothing, but the run stays apart.
game_folder shops
began=$SECONDS

start_game
title_to_new_game
prologue_to_city_map
echo "shops: city map after $((SECONDS - began)) s"

buy_part
equip_part
customize_part

close_and_confirm "$win"
rm -rf "$shots/a.png" "$shots/b.png" "$shots/place.png" "$shots/run/GameData"
echo "shops: ok in $((SECONDS - began)) s"
