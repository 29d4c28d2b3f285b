# The garage and the two shops played as a player would, for the end-to-end
# scripts; source it after x11.bash and road.bash. Each of buy_part, equip_part and
# customize_part starts on the city map (faded in, no menu open) and ends
# there again. The part is a second ガトリング砲 (price 1000, first customize
# 800): a new game's 3000 pays for both, and カイト's Medium tank carries it.
#
# The menus look at the keys once per 0.1 s and act once per press, and a
# press may fall between two looks and be lost, so every press is checked on
# the screen and repeated until the change shows, a few times at most. The
# wait after a press is long enough for a slow (sanitizer, loaded) run, so a
# press that was seen is not repeated.

# Where things stand on the 800 x 600 client area (scenes/ShopScenes.cpp,
# scenes/GarageScene.cpp, scenes/CityMap.cpp): 160 x 64 buttons at x 50 (the
# shops' categories and the garage's main menu) and x 230 (the garage's
# categories, the shops' "はい" / "いいえ"), rows at y 50, 130, 210, 290.
shops_button_y=(0 50 130 210 290)
# The pointer's tip over each entry of a three-column grid (garage,
# customize shop) and over the parts shop's first entry.
shops_grid_tip=(0 "517 152" "606 152" "695 152" "517 212" "606 212")
shops_parts_tip="465 150"

# --- what a shot shows ("now" unless named)

# The white pointer stands on the button at column X (50 or 230), row R:
# its tail shows below the button's centre, over the button's own colours.
shops_pointed() { gt "$(brightest "${3:-now}" 14 10 $(($1 + 81)) $((shops_button_y[$2] + 46)))" 0.9; }
# A button is drawn at column X, row R.
shops_button() { gt "$(mean "${3:-now}" 160 64 "$1" "${shops_button_y[$2]}")" 0.2; }
# The pointer's tail below a grid entry's tip "X Y".
shops_tip() {
  local at=($1)
  gt "$(brightest "${2:-now}" 8 10 $((at[0] + 1)) $((at[1] + 8)))" 0.9
}
shops_on_entry() { shops_tip "${shops_grid_tip[$1]}" "${2:-}"; }
# The part models of a grid turn in the upper right.
shops_grid() { gt "$(mean "${1:-now}" 300 120 460 110)" 0.01; }
# The message window has typed its text out: its "next" mark shows.
shops_typed() { gt "$(brightest "${1:-now}" 8 6 729 514)" 0.5; }
# The money display (five 20 x 15 places from 270, 320) shows something.
shops_money_shown() { gt "$(brightest "${1:-now}" 100 15 270 320)" 0.5; }

# shops_money NAME: the money shown, read place by place against the digit
# cells of the game's own number texture; blank places are skipped.
shops_money() {
  local i d v best bestd out=""
  if [ ! -f "$shots/digit9.png" ]; then
    for d in 0 1 2 3 4 5 6 7 8 9; do
      convert GameData/Texture/Number1.tga -background black -flatten \
        -crop "32x48+$((32 * d))+0" +repage -resize '20x15!' -colorspace gray -auto-level \
        "$shots/digit$d.png" || fail "cannot read the digit texture"
    done
  fi
  for i in 0 1 2 3 4; do
    convert "$shots/$1.png" -crop "20x15+$((270 + 20 * i))+320" +repage -colorspace gray "$shots/place.png"
    gt "$(convert "$shots/place.png" -format "%[fx:maxima]" info:)" 0.15 || continue
    convert "$shots/place.png" -auto-level "$shots/place.png"
    best=2
    for d in 0 1 2 3 4 5 6 7 8 9; do
      v=$(compare -metric RMSE "$shots/place.png" "$shots/digit$d.png" null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p')
      gt "$best" "$v" && { best=$v; bestd=$d; }
    done
    out+=$bestd
  done
  echo "$out"
}
# The money shown differs from what the shot NAME showed.
shops_money_changed() { shops_money_shown now && gt "$(differ "$1" now 100 15 270 320)" 0.02; }

# Where the pointer is: the row (1..4) of column X's buttons, or the grid
# entry (1..5); 0 when on none.
shops_pointed_row() {
  local r
  for r in 1 2 3 4; do shops_pointed "$1" "$r" && { echo "$r"; return; }; done
  echo 0
}
shops_entry() {
  local k
  for k in 1 2 3 4 5; do shops_on_entry "$k" && { echo "$k"; return; }; done
  echo 0
}

# --- the steps the three share

# shops_city_item ROW WHAT: from the city map, the city menu's item ROW
# (1 "ガレージ", 2 "重力屋", 3 "バレルスター"): the map fades out.
shops_city_item() {
  local row=$1 what=$2
  press_until space "Space did not open the city menu for $what" city_menu_open
  move_until Down "$row" "the city menu's cursor never reached $what" blinking_row 383 137 24 430 454 478
  # The map dims as soon as the choice is taken.
  press_until space "choosing $what did not leave the city map" \
    eval '! gt "$(mean now 800 280 0 100)" 0.3'
}

# shops_welcome WHAT: the shop's welcome paged through until the categories
# take the keys (the pointer on "武器"), then "武器": the grid. Each page is
# turned once it is typed out (its mark shows); a press taken by the
# categories already opens the grid, and one more would ask the price, so
# the welcome's presses stop there too.
shops_welcome() {
  until_seen 30 shops_money_shown || fail "$1 did not fade in"
  for _ in $(seq 12); do
    until_seen 10 eval 'shops_typed || shops_pointed 50 1 || shops_grid' ||
      fail "$1: a page of the welcome was never typed out"
    if shops_pointed 50 1 || shops_grid; then break; fi
    tap space
    until_seen 1.5 eval '! shops_typed'
    kill -0 "$pid" 2>/dev/null || fail "the game ended in $1"
  done
  shops_grid && return 0
  shops_pointed 50 1 || fail "$1: the welcome never gave way to the categories"
  press_until space "$1: \"武器\" showed no parts" shops_grid
}

# shops_grid_to ENTRY WHAT: Right until the pointer is on the grid's ENTRY.
shops_grid_to() { move_until Right "$1" "$2: Right never reached entry $1 of the grid" shops_entry; }

# shops_leave_shop WHAT: from the grid, back to the categories, down to
# "外に出る" and out to the city map.
shops_leave_shop() {
  press_until Escape "$1: Escape did not lead back to the categories" \
    eval '! shops_grid && shops_pointed 50 1'
  move_until Down 4 "$1: Down never reached \"外に出る\"" shops_pointed_row 50
  press_until space "$1: \"外に出る\" did not fade out" eval '! shops_money_shown'
  wait_city_map "$1: after \"外に出る\""
}

# shops_pay PRICE WHERE DONE: with the pointer on the part, decide, then
# "はい" to the price question ("はい" and "いいえ", the pointer on "はい"):
# the money shown drops by exactly PRICE.
shops_pay() {
  local before after
  shops_money_shown now || fail "$2 shows no money"
  cp "$shots/now.png" "$shots/before.png"
  before=$(shops_money before)
  press_until space "$2: no price question" eval 'shops_button 230 2 && shops_pointed 230 1'
  press_until space "$2: \"はい\" did not change the money" shops_money_changed before
  sleep 0.1
  shot paid
  after=$(shops_money paid)
  [ "$((before - after))" = "$1" ] ||
    fail "$2: the money went from $before to $after, not down by the price $1"
  echo "shops: $3, money $before -> $after"
}

# --- the three

# buy_part: "バレルスター", "武器", the first part (ガトリング砲), "はい":
# the money drops by its price.
buy_part() {
  shops_city_item 3 "\"バレルスター\""
  shops_welcome "the parts shop"
  until_seen 3 shops_tip "$shops_parts_tip" || fail "the parts shop: the pointer is not on the first part"
  shops_pay 1000 "the parts shop" "bought ガトリング砲"
  shops_leave_shop "the parts shop"
}

# The fifth line of the garage's stats, "<pilot>が装備中", is written.
shops_carried() { gt "$(mean "${1:-now}" 150 12 250 505)" 0.15; }
# shops_garage_weapon ENTRY: on "武器"'s grid, the pointer on ENTRY with its
# stats typed out.
shops_garage_weapon() {
  shops_grid_to "$1" "the garage"
  until_seen 8 eval 'shops_typed && shops_on_entry '"$1" ||
    fail "the garage: the stats of entry $1 were never typed out"
}

# equip_part: "ガレージ", "装備変更", カイト's tank (the first), "武器", the
# bought ガトリング砲 (the fourth: after カイト's, ミオ's and the spare, and
# before ゴウ's レーザー砲). Its stats say nobody carries it before and カイト
# afterwards, in the same words as カイト's old one did.
equip_part() {
  shops_city_item 1 "\"ガレージ\""
  until_seen 30 shops_pointed 50 1 || fail "the garage did not open on \"装備変更\""
  press_until space "the garage: \"装備変更\" showed no tanks" \
    eval '! shops_button 50 1 && ! shops_button 230 1'
  press_until space "the garage: choosing カイト's tank showed no categories" \
    eval 'shops_button 230 2 && shops_pointed 230 1'
  press_until space "the garage: \"武器\" showed no parts" eval 'shops_grid && shops_on_entry 1'
  shops_garage_weapon 1
  shops_carried now || fail "the garage: カイト's ガトリング砲 (entry 1) is not marked as carried"
  cp "$shots/now.png" "$shots/carried.png"
  shops_garage_weapon 4
  shops_carried now && fail "the garage: the bought ガトリング砲 (entry 4) is carried before the change"
  # The change is told, and after a pause (2 s) the categories come back.
  press_wait=6 press_until space "the garage: the change to entry 4 did not happen" \
    eval 'shops_button 230 2 && ! shops_grid'
  press_until space "the garage: \"武器\" showed no parts after the change" \
    eval 'shops_grid && shops_on_entry 1'
  shops_garage_weapon 4
  shops_carried now || fail "the garage: the bought ガトリング砲 is not carried after the change"
  # The same pilot's name as on the old one: カイト carries it.
  gt 0.05 "$(differ carried now 150 12 250 505)" ||
    fail "the garage: the bought ガトリング砲 is carried by someone other than カイト"
  echo "shops: equipped the bought ガトリング砲 on カイト's tank"

  press_until Escape "the garage: Escape did not lead back to the categories" \
    eval 'shops_button 230 2 && ! shops_grid'
  press_until Escape "the garage: Escape did not lead back to the tanks" \
    eval '! shops_button 230 1 && ! shops_button 50 1'
  press_until Escape "the garage: Escape did not lead back to the main menu" shops_pointed 50 1
  move_until Down 3 "the garage: Down never reached \"外に出る\"" shops_pointed_row 50
  press_until space "the garage: \"外に出る\" did not fade out" eval '! shops_button 50 1'
  wait_city_map "the garage: after \"外に出る\""
}

# customize_part: "重力屋", "武器", the bought ガトリング砲 (the fourth again;
# the shop says who carries it, on a third line), "はい": the money drops by
# its first customize price.
customize_part() {
  shops_city_item 2 "\"重力屋\""
  shops_welcome "the customize shop"
  shops_grid_to 4 "the customize shop"
  until_seen 8 eval 'shops_typed && shops_on_entry 4' ||
    fail "the customize shop: the words on entry 4 were never typed out"
  # "...カイトのタンクが装備中だぜ。" runs onto a third line.
  gt "$(mean now 150 14 250 498)" 0.13 ||
    fail "the customize shop: entry 4 is not the ガトリング砲 カイト carries"
  shops_pay 800 "the customize shop" "raised the ガトリング砲 to level 2"
  shops_leave_shop "the customize shop"
}
