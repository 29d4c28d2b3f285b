# The whole-campaign run's steps (tests/e2e/campaign.sh): each looks at the
# screen before and after its presses and presses again when a press was
# missed, since the scenes read the keys only every 0.1 s and a loaded
# machine may drop a short press.

# --- what the screen shows

# The city map: its sea on the left and the city's caption, with no message
# box over it.
city_map_shown() {
  shot probe
  gt "$(color probe b 60 60 20 200)" 0.4 && gt 0.3 "$(color probe r 60 60 20 200)" &&
    gt "$(brightest probe 150 20 370 400)" 0.8
}
# The message box: its bright top edge over its dark inside.
box_shown() { gt "$(mean "$1" 500 2 236 400)" 0.5 && gt 0.2 "$(mean "$1" 480 60 250 470)"; }
# The battle: the lock frame's green top-left corner, there even while the
# opening's page dims the scene.
hud_shown() {
  gt "$(convert "$shots/$1.png" -crop 70x8+222+77 +repage -fx 'g-max(r,b)' -format '%[fx:maxima]' info:)" 0.12
}
# A story scene (event, ending): a message box and no battle HUD.
story_shown() { shot probe && box_shown probe && ! hud_shown probe; }
event_shown() { story_shown && { sleep 3; shot event; }; }
ending_shown() { story_shown && { sleep 3; shot ending; }; }
# The save menu on its own: a black screen with the menu in the top-left corner.
save_menu_shown() {
  shot probe
  gt 0.03 "$(mean probe 600 400 200 150)" && gt "$(brightest probe 140 60 10 10)" 0.3
}
# The title's picture, 630 x 100 at (90, 100), on black.
title_shown() {
  shot probe
  local w h x y
  read -r w h x y <<<"$(bbox probe 800 400 0 0 2>/dev/null)"
  [ -n "$x" ] && near "$x" 90 && near "$y" 100 && near "$w" 630 && near "$h" 100
}
# color NAME CHANNEL W H X Y: mean of one channel (r, g or b; 0..1) of a rectangle
color() { convert "$shots/$1.png" -crop "$3x$4+$5+$6" +repage -format "%[fx:mean.$2]" info:; }

# within SECONDS CHECK...: CHECK holds within SECONDS (it takes its own shots).
within() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.2
  done
}
# press_until KEY WHAT CHECK...: KEY pressed until CHECK holds within a few
# seconds of a press, six presses at most.
press_until() {
  local key=$1 what=$2
  shift 2
  for _ in 1 2 3 4 5 6; do
    hold "$key" 0.15
    within 4 "$@" && return 0
    kill -0 "$pid" 2>/dev/null || fail "the game ended: $what"
  done
  fail "$what"
}
battle_shown() { shot probe && hud_shown probe; }
not_city_map() { ! city_map_shown; }

# The city map's captions: the city's, then each place's, as the map-item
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
      [ "${want[$((i - 1))]}" = 1 ] || { echo "campaign: place $i has a caption"; return 1; }
    else
      [ "${want[$((i - 1))]}" = 0 ] || { echo "campaign: place $i has no caption"; return 1; }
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
# lit_row X W H Y1 Y2...: which of the menu rows at Y1, Y2... holds the
# cursor's light bar (1, 2, ...), or 0 while that is not clear (a menu still
# fading in). The bar fades in and out, so each row's brightest shot
# counts (six over a second), and it must stand out from every other row.
lit_row() {
  local x=$1 w=$2 h=$3 n y
  shift 3
  for n in 1 2 3 4 5 6; do shot "lit$n"; sleep 0.12; done
  for y in "$@"; do
    for n in 1 2 3 4 5 6; do mean "lit$n" "$w" "$h" "$x" "$y"; done | sort -g | tail -1
  done | awk '{ v[NR] = $1 } END {
    for (i = 1; i <= NR; ++i) if (v[i] > v[best]) best = i
    for (i = 1; i <= NR; ++i) if (i != best && v[best] - v[i] < 0.03) best = 0
    print best + 0 }'
}

# --- the title and the story scenes

# title_to_new_game: the title, Space for its menu, "最初から始める" (row 2).
title_to_new_game() {
  local row
  for _ in $(seq 30); do title_shown && break; sleep 0.5; done
  title_shown || fail "no title"
  sleep 0.5
  hold space 0.08
  sleep 0.4
  row=$(cursor_row)
  for _ in $(seq 10); do
    [ "$row" = 2 ] && break
    [ "$row" = 0 ] && { hold space 0.08; sleep 0.4; }  # the menu is not open yet
    [ "$row" != 0 ] && { hold Down 0.1; sleep 0.3; }
    row=$(cursor_row)
  done
  [ "$row" = 2 ] || fail "the cursor never reached \"最初から始める\""
  hold space 0.15
}
# page_until CONDITION MESSAGE: turn the pages (Space) until CONDITION holds.
page_until() {
  local from=$SECONDS
  until "$1"; do
    kill -0 "$pid" 2>/dev/null || fail "the game ended: $2"
    [ $((SECONDS - from)) -lt 120 ] || fail "$2 within 120 s"
    # Held, Space turns a typed-out page every 0.1 s; a menu it opens in the
    # next scene is closed again there.
    hold space 0.8
    sleep 0.1
  done
}
# wait_city_map: the city map faded in, with no menu left open by the last
# page's press.
wait_city_map() {
  local from=$SECONDS
  until city_map_shown; do
    kill -0 "$pid" 2>/dev/null || fail "the game ended on the way to the city map"
    [ $((SECONDS - from)) -lt 30 ] || fail "no city map within 30 s"
    sleep 0.5
  done
  sleep 1.5
  for _ in $(seq 5); do
    shot map
    gt 0.5 "$(brightest map 150 90 370 420)" && return 0
    hold Escape 0.15
    sleep 0.5
  done
  fail "a menu stays open on the city map"
}
prologue_to_city_map() {
  sleep 3
  page_until city_map_shown "the prologue did not lead to the city map"
  wait_city_map
}

# --- the city map

# open_place N: move the map's cursor to place N (1 北港, 2 鉄工街, 3 砂丘基地)
# and open its stage menu below its caption.
open_place() {
  local n=$1 at
  for _ in $(seq 12); do
    at=$(map_cursor)
    [ "$at" = "$n" ] && break
    hold Down 0.1
    sleep 0.3
  done
  [ "$(map_cursor)" = "$n" ] || fail "the map's cursor never reached place $n"
  for _ in $(seq 6); do
    hold space 0.1
    sleep 0.5
    shot placemenu
    gt "$(brightest placemenu 100 60 $((caption_x[n] + 10)) $((caption_y[n] + 30)))" 0.8 && return 0
  done
  fail "no stage menu below place $n's caption"
}
# choose_stage N: "StageN" in the open stage menu of place P; the map fades
# out into the battle.
choose_stage() {
  local p=$1 n=$2 x=$((caption_x[$1] + 13)) y=$((caption_y[$1] + 28)) rows=() r
  for r in $(seq "$n"); do rows+=($((y + 24 * (r - 1)))); done
  local at
  for _ in $(seq 10); do
    at=$(lit_row "$x" 85 20 "${rows[@]}")
    [ "$at" = "$n" ] && break
    echo "campaign: the cursor is on Stage$at; Down"
    hold Down 0.08
    sleep 0.3
  done
  [ "$(lit_row "$x" 85 20 "${rows[@]}")" = "$n" ] || fail "the cursor never reached Stage$n of place $p"
  press_until space "choosing Stage$n of place $p did not leave the city map" not_city_map
}

# --- the battle

# fight_until CONDITION STAGE: homing shots (Z) and fire (Space), which also
# turn the opening's and ending's pages, until CONDITION holds.
fight_until() {
  local from=$SECONDS
  until "$1"; do
    kill -0 "$pid" 2>/dev/null || fail "the game ended in $2"
    [ $((SECONDS - from)) -lt 150 ] || fail "$2 not won within 150 s"
    hold z 0.1
    hold space 0.3
    sleep 0.1
  done
}
# play_stage P N CONDITION: from the city map, place P's StageN, fought until
# CONDITION holds.
play_stage() {
  wait_city_map
  open_place "$1"
  choose_stage "$1" "$2"
  enemies_at_start=
  fight_until "$3" "place $1 Stage$2"
}
# battle_started_again: the enemy count, which fell during the fight, shows
# what it showed at the start of the battle again.
enemies_at_start=
enemies_fell=
battle_started_again() {
  shot probe
  hud_shown probe || return 1
  convert "$shots/probe.png" -crop 50x45+705+10 +repage "$shots/count.png"
  if [ -z "$enemies_at_start" ]; then
    cp "$shots/count.png" "$shots/count-start.png"
    enemies_at_start=1
    enemies_fell=
    return 1
  fi
  local d
  d=$(compare -metric RMSE "$shots/count.png" "$shots/count-start.png" null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p')
  if gt "$d" 0.05; then enemies_fell=1; return 1; fi
  [ -n "$enemies_fell" ]
}
# leave_battle: F12 leaves the battle for the city map.
leave_battle() { press_until F12 "F12 did not leave the battle" city_map_shown; }

# --- the save menu

# leave_save_menu: "セーブしない" (the first row, where the cursor starts).
leave_save_menu() {
  sleep 1.5
  press_until space "\"セーブしない\" did not lead to the city map" city_map_shown
  wait_city_map
}
# leave_save_menu_into_battle: the same, where the stage names a next stage.
leave_save_menu_into_battle() {
  sleep 1.5
  press_until space "\"セーブしない\" did not lead into the next battle" battle_shown
}
# save_into_slot N: "セーブする", slot N; the slot's file is written and the
# city map comes back.
save_into_slot() {
  local slot=GameData/Save/SaveData$1E.Dat before
  before=$(cksum "$slot" 2>/dev/null)
  sleep 2
  for _ in $(seq 8); do
    [ "$(lit_row 105 130 20 55 82)" = 2 ] && break
    hold Down 0.06
    sleep 0.5
  done
  [ "$(lit_row 105 130 20 55 82)" = 2 ] || fail "Down did not reach \"セーブする\""
  for _ in $(seq 8); do
    shot probe
    gt "$(brightest probe 300 70 260 28)" 0.5 && break
    hold space 0.06
    sleep 0.4
  done
  gt "$(brightest probe 300 70 260 28)" 0.5 || fail "the slot list did not open after \"セーブする\""
  local rows=(28 52 77)
  for _ in $(seq 8); do
    [ "$(lit_row 250 300 18 "${rows[@]}")" = "$1" ] && break
    hold Down 0.06
    sleep 0.5
  done
  [ "$(lit_row 250 300 18 "${rows[@]}")" = "$1" ] || fail "Down did not reach slot $1"
  shot savemenu
  # The save acts once per press: held past one key check (0.1 s) to be seen.
  for _ in $(seq 8); do
    [ "$(cksum "$slot" 2>/dev/null)" != "$before" ] && break
    hold space 0.15
    sleep 0.5
  done
  [ "$(cksum "$slot" 2>/dev/null)" != "$before" ] || fail "slot $1 was not written"
  wait_city_map
}

# campaign_stages_match_demo FIXTURES DEMO: each fixture stage is its demo
# stage but for its first line and its enemies' places, turns, HP and kinds.
campaign_stages_match_demo() {
  local f demo ok=0
  keep() { sed -e 1d -e '/^位置 \|^アングル \|^最大ＨＰ \|^ＨＰ \|^タンクタイプ /d' "$1"; }
  for demo in "$2"/*.txt; do
    f="$1/$(basename "$demo")"
    [ -f "$f" ] || { echo "campaign: no fixture for $(basename "$demo")"; ok=1; continue; }
    diff <(keep "$demo") <(keep "$f") >/dev/null || { echo "campaign: $(basename "$f") differs from the demo"; ok=1; }
  done
  return $ok
}
