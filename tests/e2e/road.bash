# The road of play for the end-to-end scripts (the title, the story scenes,
# the city map, the battle, the save menu); source it after x11.bash. Each
# step looks at the screen after its presses and presses again when a press
# was missed: the scenes read the keys only every 0.1 s and a loaded machine
# may drop a short press. The checks read a screenshot, "now" unless named.

# --- what a shot shows

# The city map: its sea on the left and the city's caption.
city_map_shown() {
  local at=${1:-now}
  gt "$(color "$at" b 60 60 20 200)" 0.4 && gt 0.3 "$(color "$at" r 60 60 20 200)" &&
    gt "$(brightest "$at" 150 20 370 400)" 0.8
}
not_city_map() { ! city_map_shown "$@"; }
# The city menu is open: its item texts show below the city's caption.
city_menu_open() { gt "$(brightest "${1:-now}" 130 70 385 432)" 0.8; }
# The message box: its bright top edge over its dark inside.
box_shown() { gt "$(mean "${1:-now}" 500 2 236 400)" 0.5 && gt 0.2 "$(mean "${1:-now}" 480 60 250 470)"; }
# The battle: the lock frame's green top-left corner, there even while the
# opening's page dims the scene.
battle_shown() {
  gt "$(convert "$shots/${1:-now}.png" -crop 70x8+222+77 +repage -fx 'g-max(r,b)' \
    -format '%[fx:maxima]' info:)" 0.12
}
# A story scene (event, ending): a message box and no battle.
story_shown() { box_shown "$@" && ! battle_shown "$@"; }
# The same, kept as NAME.png once its first page has typed for a while.
story_kept() { story_shown && { sleep 3; shot "$1"; }; }
event_shown() { story_kept event; }
ending_shown() { story_kept ending; }
# The save menu on its own: a black screen with the menu in the top-left
# corner, and black above the menu's frame, where a battle fading in from
# black already shows its HP in bright digits.
save_menu_shown() {
  gt 0.03 "$(mean "${1:-now}" 600 400 200 150)" && gt "$(brightest "${1:-now}" 140 60 10 10)" 0.3 &&
    gt 0.1 "$(brightest "${1:-now}" 110 25 100 20)"
}
# The title's picture, 630 x 100 at (90, 100), on black.
title_shown() {
  local w h x y
  read -r w h x y <<<"$(bbox "${1:-now}" 800 400 0 0 2>/dev/null)"
  [ -n "$x" ] && near "$x" 90 && near "$y" 100 && near "$w" 630 && near "$h" 100
}

# The title's menu frame, lower left, with its texts.
title_menu_shown() {
  gt "$(mean "${1:-now}" 175 90 20 440)" 0.02 && gt "$(brightest "${1:-now}" 145 72 35 446)" 0.5
}

# lit_row X W H Y1 Y2...: which of the rows at Y1, Y2... of a menu whose
# rows read alike holds the cursor's light bar (1, 2, ...), or 0 while that
# is not clear (a menu fading in). The bar's brightness comes and goes, so
# each row's brightest of six shots in a second counts, and it must stand
# out from every other row. (Rows of unlike texts: blinking_row.)
lit_row() {
  local x=$1 w=$2 h=$3 n y
  shift 3
  for n in 1 2 3 4 5 6; do shot "lit$n"; sleep 0.12; done
  for y in "$@"; do
    for n in 1 2 3 4 5 6; do echo "$(mean "lit$n" "$w" "$h" "$x" "$y")"; done | sort -g | tail -1
  done | awk '{ v[NR] = $1 } END {
    for (i = 1; i <= NR; ++i) if (v[i] > v[best]) best = i
    for (i = 1; i <= NR; ++i) if (i != best && v[best] - v[i] < 0.03) best = 0
    print best + 0 }'
}

# --- the title and the story scenes

# The title's slot list ("ロード" chosen), right of the menu: its first two
# rows (the blinking "Push Spase Key!!" stands lower).
title_slots_open() { gt "$(brightest "${1:-now}" 370 40 215 417)" 0.5; }
# title_to_new_game: the title, Space for its menu, "最初から始める" (row 2).
# A press left over from the scene before may have opened the menu, or
# chosen "ロード" and opened the slot list, which Escape closes again.
title_to_new_game() {
  # The title acts on a held key at every look (0.1 s): short presses.
  local press_hold=0.06
  until_seen 60 title_shown || fail "no title"
  sleep 1
  shot now
  if title_slots_open; then
    press_until Escape "Escape did not close the title's slot list" eval '! title_slots_open'
  fi
  # One more Space once the menu is open would choose "ロード": wait for its frame.
  title_menu_shown || press_until space "Space did not open the title's menu" title_menu_shown
  move_until Down 2 "the cursor never reached \"最初から始める\"" cursor_row
  # The choice: held past one look, as a second look finds the scene leaving.
  hold space 0.15
}
# repeat_until SECONDS CONDITION WHAT ACTION...: ACTION again and again
# until CONDITION holds on a shot; WHAT names it when it does not in time.
repeat_until() {
  local limit=$1 condition=$2 what=$3 from=$SECONDS
  shift 3
  until shot now && "$condition"; do
    kill -0 "$pid" 2>/dev/null || fail "the game ended: $what"
    [ $((SECONDS - from)) -lt "$limit" ] || fail "$what within $limit s"
    "$@"
  done
}
# Held, Space turns a typed-out page every 0.1 s; a menu it opens in the next
# scene is closed again there.
turn_pages() { hold space 0.8; sleep 0.1; }
# page_until CONDITION WHAT: turn the pages until CONDITION holds.
page_until() { repeat_until 300 "$1" "$2" turn_pages; }
# wait_city_map [WHAT]: the city map faded in, with no menu left open by the
# last page's press.
wait_city_map() {  # [WHAT]
  until_seen 60 city_map_shown || fail "${1:+$1: }no city map within 60 s"
  sleep 1.5
  shot now
  city_menu_open || return 0
  press_until Escape "a menu stays open on the city map" eval '! city_menu_open'
}
prologue_to_city_map() {
  sleep 3
  page_until city_map_shown "the prologue did not lead to the city map"
  wait_city_map
}

# --- the city map

# The map's captions: the city's, then each place's, where the map-item
# master puts them.
caption_x=(370 180 420 620)
caption_y=(400 400 260 140)
caption_w=(150 70 70 90)
# places_open A B C: 1 where 北港, 鉄工街, 砂丘基地 must have a caption, 0 where not.
places_open() {
  local want=("$@") i
  shot places
  for i in 1 2 3; do
    if gt "$(brightest places "${caption_w[$i]}" 20 "${caption_x[$i]}" "${caption_y[$i]}")" 0.8; then
      [ "${want[$((i - 1))]}" = 1 ] || { echo "road: place $i has a caption"; return 1; }
    else
      [ "${want[$((i - 1))]}" = 0 ] || { echo "road: place $i has no caption"; return 1; }
    fi
  done
}
# map_cursor: which caption (0 the city, 1.. the places) the orange arrow
# stands left of, or nothing. It fades in and out, so the best of five shots
# counts; the map around it has next to no red over blue.
map_cursor() {
  local n i score best=0.06 at=
  for n in 1 2 3 4 5; do
    shot "arrow$n"
    for i in 0 1 2 3; do
      score=$(convert "$shots/arrow$n.png" -crop "26x24+$((caption_x[i] - 28))+$((caption_y[i] - 3))" +repage \
        -fx 'r-b' -format '%[fx:maxima]' info:)
      if gt "$score" "$best"; then best=$score; at=$i; fi
    done
    sleep 0.08
  done
  echo "$at"
}
# A stage menu is open below place N's caption: its items' white text.
stage_menu_open() { gt "$(brightest now 100 60 $((caption_x[$1] + 10)) $((caption_y[$1] + 30)))" 0.8; }
# open_place N: the map's cursor to place N (1 北港, 2 鉄工街, 3 砂丘基地),
# and its stage menu opened below its caption.
open_place() {
  move_until Down "$1" "the map's cursor never reached place $1" map_cursor
  press_until space "no stage menu below place $1's caption" stage_menu_open "$1"
}
# choose_stage P N: "StageN" in place P's open stage menu; the map fades out
# into the battle.
choose_stage() {
  local p=$1 n=$2 x=$((caption_x[$1] + 13)) y=$((caption_y[$1] + 28)) rows=() r
  for r in $(seq "$n"); do rows+=($((y + 24 * (r - 1)))); done
  move_until Down "$n" "the cursor never reached Stage$n of place $p" lit_row "$x" 85 20 "${rows[@]}"
  press_until space "choosing Stage$n of place $p did not leave the city map" not_city_map
}

# --- the battle

# fight_until CONDITION STAGE: homing shots (Z) and fire (Space), which also
# turn the opening's and ending's pages, until CONDITION holds.
fire() { hold z 0.1; hold space 0.3; sleep 0.1; }
# A battle lost (or timed out) leads to the city map, where the same presses
# would wander into its menus: the fight fails there at once.
fight_lost() { city_map_shown && fail "$1: the battle was lost, the city map came back"; }
fire_unless_lost() { fight_lost "$1"; fire; }
fight_until() { repeat_until 300 "$1" "$2 not won" fire_unless_lost "$2"; }
# play_stage P N CONDITION: from the city map, place P's StageN, fought until
# CONDITION holds.
play_stage() {
  wait_city_map
  open_place "$1"
  choose_stage "$1" "$2"
  time_fell=0
  fight_until "$3" "place $1 Stage$2"
}
# stage_time_limit FILE: the time limit a stage file gives.
stage_time_limit() { sed -n 's/^制限時間 *\([0-9]*\).*/\1/p' "$1"; }
# The time display: five places of 25 x 35 from (330, 20), in yellow.
time_shown() { number_shown "${1:-now}" 330 20 25 35 'min(r,g)-b'; }
# battle_started_again: the time display, which ran down during the fight,
# shows the stage's limit ($stage_limit) again: the battle began anew. The
# display is read digit by digit, dimmed or not (the fade), but only while
# the battle shows; the fall must hold on two shots, so that one misread
# digit at the start does not count as the clock having run.
time_fell=0
battle_started_again() {
  battle_shown || return 1
  local t
  t=$(time_shown now)
  [ -n "$t" ] && [ "$t" -le "$stage_limit" ] || return 1
  [ -n "${TG_E2E_TRACE:-}" ] && echo "battle_started_again: the time shows $t"
  if [ "$t" -lt "$stage_limit" ]; then
    time_fell=$((time_fell + 1))
    return 1
  fi
  [ "$time_fell" -ge 2 ] || { time_fell=0; return 1; }
}
# leave_battle: F12 leaves the battle for the city map.
leave_battle() { press_wait=4 press_until F12 "F12 did not leave the battle" city_map_shown; }

# --- the save menu

# leave_save_menu: "セーブしない" (the first row, where the cursor starts);
# the city map follows (play_stage waits for its fade).
leave_save_menu() {
  sleep 1.5
  press_wait=4 press_until space "\"セーブしない\" did not lead to the city map" city_map_shown
}
# leave_save_menu_into_battle: the same, where the stage names a next stage.
leave_save_menu_into_battle() {
  sleep 1.5
  press_wait=4 press_until space "\"セーブしない\" did not lead into the next battle" battle_shown
}
# save_into_slot N: "セーブする", slot N; the slot's file is written and the
# city map comes back.
slot_written() { [ "$(cksum "$save_slot" 2>/dev/null)" != "$save_before" ]; }
slot_list_open() { gt "$(brightest now 300 70 260 28)" 0.5; }
save_into_slot() {
  save_slot=GameData/Save/SaveData$1E.Dat
  save_before=$(cksum "$save_slot" 2>/dev/null)
  sleep 2
  move_until Down 2 "Down did not reach \"セーブする\"" lit_row 105 130 20 55 82
  press_until space "the slot list did not open after \"セーブする\"" slot_list_open
  move_until Down "$1" "Down did not reach slot $1" blinking_row 250 300 18 28 52 77
  shot savemenu
  press_until space "slot $1 was not written" slot_written
  wait_city_map
}
