#!/usr/bin/env bash
# The whole demo campaign in one run, played as a player would on the real
# game under Xvfb with real X key events (xdotool):
#   new game -> the prologue -> the city map -> a part bought, put on the
#   sortie tank and customized -> 北港 1, 2 (and its event), 3 and 鉄工街 1
#   (which 北港 3 leads into), saved into slot 1 -> 鉄工街 2 (which starts
#   again once won; F12 leaves) -> 砂丘基地 1 -> the ending -> the title ->
#   a new game shows only 北港 open -> the game started again, "ロード" and
#   slot 1 show all three places open.
#
# The battles use the demo's stage files with their enemies standing still,
# one behind the other, in the player's line of fire with 1 HP (the fixture
# stages under tests/fixtures/campaign/; everything else about the stages is
# as in the demo): a player who sees only the screen cannot find the demo's
# moving enemies reliably, and the demo stages themselves are won and lost
# headless by DemoBattlesTest. The fight is Z (homing) and Space (fire).
#
# Screenshots stay in <build folder>/e2e-campaign/; with TG_UPDATE_DOCS=1 the
# event and the ending are also copied to docs/.
#   campaign.sh <tessarin-grux> <build folder>
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x11.bash"
source "$here/road.bash"
source "$here/shops.bash"
TG_E2E_TIME_LIMIT=${TG_E2E_TIME_LIMIT:-1800} e2e_script "$@"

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
log=/dev/null
campaign_stages_match_demo "$here/../fixtures/campaign" "$here/../../content/data/stage" ||
  fail "the campaign's fixture stages no longer match the demo's stage files"
game_folder campaign "$build/fixtures/campaign"
began=$SECONDS
step() { echo "campaign: $* ($((SECONDS - began)) s)"; }

# --- a new game
start_game
title_to_new_game
prologue_to_city_map
step "the prologue played; the city map shows only 北港"
places_open 1 0 0 || fail "a new game's city map does not show only 北港"

# --- the shops and the garage
buy_part
equip_part
customize_part
step "a part bought, equipped and customized"

# --- the stages in order
play_stage 1 1 save_menu_shown
step "北港 1 won"
leave_save_menu
play_stage 1 2 event_shown
step "北港 2 won; its event plays"
page_until save_menu_shown "the event did not lead to the save menu"
leave_save_menu
play_stage 1 3 save_menu_shown
step "北港 3 won"
leave_save_menu_into_battle
fight_until save_menu_shown "鉄工街 1"
step "鉄工街 1 won (北港 3 leads into it)"
save_into_slot 1
step "saved into slot 1"
places_open 1 1 1 || fail "the city map does not show all three places after 鉄工街 1"
stage_limit=$(stage_time_limit "$here/../fixtures/campaign/鉄工街2.txt")
[ -n "$stage_limit" ] || fail "no time limit in the fixture 鉄工街2"
play_stage 2 2 battle_started_again
step "鉄工街 2 won; it starts again"
leave_battle
play_stage 3 1 ending_shown
step "砂丘基地 1 won; the ending plays"
page_until title_shown "the ending did not lead to the title"
step "the title after the ending"

# --- a new game starts from the initial data, not from the finished game
title_to_new_game
prologue_to_city_map
places_open 1 0 0 || fail "a new game after the ending does not start with only 北港 open"
step "a new game after the ending starts with only 北港 open"
close_and_confirm "$win"

# --- "ロード" gives the saved game back
start_game
load_first_slot
wait_city_map
places_open 1 1 1 || fail "the game loaded from slot 1 does not have all three places open"
step "slot 1 loaded: all three places open"
close_and_confirm "$win"

if [ "${TG_UPDATE_DOCS:-}" = 1 ]; then
  mkdir -p "$here/../../docs"
  cp "$shots/event.png" "$here/../../docs/event.png"
  cp "$shots/ending.png" "$here/../../docs/ending.png"
fi
rm -rf "$shots/screen.png" "$shots/run/GameData"
echo "campaign: ok after $((SECONDS - began)) s"
