#!/usr/bin/env bash
# Rebinding a key as a player would, and the binding surviving a restart of
# the game: on the title, "キーコンフィグ" opens the key-configuration screen;
# decide (normal fire) is moved from Return to K and OK saves it. The game is
# closed and started again, and K now moves the title on to its menu. Real X
# key events (xdotool) under Xvfb; the bindings go to a configuration folder
# of the test's own ($XDG_CONFIG_HOME).
#   keyconfig.sh <tessarin-grux> <build folder>
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x11.bash"
source "$here/road.bash"
e2e_script "$@"

# The bindings go to the run's own configuration folder ($XDG_CONFIG_HOME).
game_folder keyconfig

# Starts the game, answers "Yes" to the window-mode question and waits until
# the title picture has faded in.
start_title() {
  start_game
  until_seen 60 title_shown || fail "no title"
  sleep 0.5
  kill -0 "$pid" 2>/dev/null || fail "the game ended by itself"
}
menu_shown() { shot "$1" && title_menu_shown "$1"; }
# The title acts on a held key at every look (0.1 s): short presses, each
# repeated until the menu shows.
press_hold=0.08

# --- first run: title, menu, "キーコンフィグ" (row 3)
start_title
press_until space "no menu after Space" title_menu_shown
row=$(cursor_row)
for _ in $(seq 10); do
  [ "$row" = 3 ] && break
  hold Up 0.1
  sleep 0.3
  row=$(cursor_row)
done
[ "$row" = 3 ] || fail "the cursor never reached \"キーコンフィグ\""
hold space 0.15
# The screen covers the title: its panel and its list replace the picture.
until_seen 10 eval 'gt 0.5 "$(mean now 600 90 105 105)"' || fail "the key-configuration screen did not open"
sleep 0.5
shot screen-open
gt "$(brightest screen-open 300 24 40 75)" 0.5 || fail "no action list on the key-configuration screen"

# --- the third action (decide / normal fire): bind it to K, then OK
press "$win" Down
press "$win" Down
press "$win" Return
sleep 0.3
press "$win" k
sleep 0.3
shot screen-bound
for _ in $(seq 14); do xdotool key Down; sleep 0.05; done
sleep 0.3
shot screen-ok
press "$win" Return
until_seen 10 title_menu_shown || fail "the title's menu is not back after OK"
file=$(ls "$XDG_CONFIG_HOME"/tessarin-grux/*.bindings 2>/dev/null | head -1)
[ -n "$file" ] || fail "OK saved no bindings file under $XDG_CONFIG_HOME/tessarin-grux/"
grep -q "^7 key:14 " "$file" || { cat "$file"; fail "decide is not bound to K (scancode 14) in $file"; }
close_and_confirm "$win"

# --- second run: K decides
start_title
menu_shown before-k && fail "the menu shows before any key"
press_until k "K does not move the title on after the restart" title_menu_shown
close_and_confirm "$win"
rm -rf "$shots/screen.png" "$shots/run/GameData"
echo "keyconfig: ok"
