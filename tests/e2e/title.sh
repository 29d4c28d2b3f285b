#!/usr/bin/env bash
# The title, played as a player would on the real game under Xvfb: "Yes" to
# the window-mode question (Return on SDL's box), wait for the title picture
# to fade in, press Space, move in the menu with Down until the cursor is on
# "最初から始める", choose it with Space and see the title go; then close the
# window and answer "Yes" (exit code 0). Keys are real X key events (xdotool).
#
# Screenshots are checked against facts rather than golden images: the title
# picture covers x 90..720, y 100..200 of the client area (where the sprite
# is placed), the "Push Spase Key!!" label blinks, the menu frame appears at
# (20, 440) once Space was pressed, and the picture is gone after the choice.
# The music is captured through SDL's disk audio driver and must not be
# silent while the title plays.
#
# The screenshots stay in <build folder>/e2e-title/; with TG_UPDATE_DOCS=1 the
# phase-1 and menu pictures are also copied to docs/ of the source tree.
#   title.sh <tessarin-grux> <build folder>
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x11.bash"
source "$here/road.bash"
e2e_script "$@"

game_folder title
# The music is captured through SDL's disk audio driver.
mix="$shots/mix.raw"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$mix"

# --- start: "Yes" to the window-mode question
launch_game
box=$(wait_window "確認") || { wait "$pid"; fail "no window-mode question"; }
press "$box" Return
win=$(wait_window "Tessarin Grux Ver1.00") || { wait "$pid"; fail "no game window"; }
origin=$(client_origin "$win")
xdotool windowfocus "$win" 2>/dev/null

# --- phase 0 and 1: the picture fades in (51 steps of 0.03 s), then the label
# blinks; a loaded machine may start the title late
until_seen 60 eval 'title_shown && gt "$(mean now 600 90 105 105)" 0.05' || true
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "the game ended by itself"
shot phase1
read -r w h x y <<<"$(bbox phase1 800 400 0 0)"
echo "title picture: ${w}x${h} at ($x, $y)"
near "$x" 90 && near "$y" 100 && near "$w" 630 && near "$h" 100 ||
  fail "the title picture is ${w}x${h} at ($x, $y), not 630x100 at (90, 100)"
gt "$(mean phase1 600 90 105 105)" 0.05 || fail "the title picture is dark: not faded in"
gt 0.05 "$(brightest phase1 175 90 20 440)" || fail "something is drawn where the menu will be, before Space"

label=()
for n in 1 2 3 4 5 6 7 8; do
  shot "label$n"
  label+=("$(brightest "label$n" 300 50 320 478)")
  sleep 0.15
done
echo "label brightness over 1.2 s: ${label[*]}"
lo=$(printf '%s\n' "${label[@]}" | sort -g | head -1)
hi=$(printf '%s\n' "${label[@]}" | sort -g | tail -1)
gt "$hi" 0.6 || fail "the label never shows brightly (brightest $hi)"
gt "$(awk -v a="$hi" -v b="$lo" 'BEGIN { print a - b }')" 0.4 || fail "the label does not blink ($lo..$hi)"

# The music played through the title so far.
sleep 0.5
bytes=$(stat -c %s "$mix" 2>/dev/null || echo 0)
loud=$(head -c "$bytes" "$mix" 2>/dev/null | tr -d '\0' | wc -c)
echo "captured mix: $bytes bytes, $loud not zero"
[ "$bytes" -gt 0 ] || fail "no audio was captured (SDL disk driver)"
[ $((loud * 100)) -gt "$bytes" ] || fail "the captured mix is silent while the title music plays"

# --- phase 2: Space shows the menu
hold space 0.08
sleep 0.4
shot menu
gt "$(mean menu 175 90 20 440)" 0.02 || fail "no menu frame at (20, 440) after Space"
gt "$(brightest menu 145 72 35 446)" 0.5 || fail "no menu texts in the frame after Space"
gt 0.05 "$(brightest menu 300 50 320 478)" || fail "the label is still shown with the menu"

# Down until the cursor is on "最初から始める" (row 2). A short tap may fall
# between two of the menu's 0.1 s looks at the keys, or be seen twice; the
# player simply looks again.
row=$(cursor_row)
echo "cursor on row $row"
for _ in $(seq 10); do
  [ "$row" = 2 ] && break
  hold Down 0.1
  sleep 0.3
  row=$(cursor_row)
  echo "cursor on row $row"
done
[ "$row" = 2 ] || fail "the cursor never reached \"最初から始める\""
shot chosen

# --- choose it: the title fades out (51 steps) and the prologue follows
hold space 0.15
sleep 3
kill -0 "$pid" 2>/dev/null || fail "the game ended after the choice"
shot after
convert "$shots/phase1.png" -crop 630x100+90+100 +repage "$shots/title-before.png"
convert "$shots/after.png" -crop 630x100+90+100 +repage "$shots/title-after.png"
diff=$(compare -metric RMSE "$shots/title-before.png" "$shots/title-after.png" null: 2>&1 |
  sed -n 's/.*(\(.*\)).*/\1/p')
echo "title region after the choice differs by $diff (RMSE, 0..1)"
gt "$diff" 0.1 || fail "the title picture is still there after choosing a new game"

# --- close the window and answer "Yes"
close_and_confirm "$win"

if [ "${TG_UPDATE_DOCS:-}" = 1 ]; then
  mkdir -p "$here/../../docs"
  cp "$shots/label1.png" "$here/../../docs/title-phase1.png"
  cp "$shots/chosen.png" "$here/../../docs/title-menu.png"
fi
rm -rf "$shots/screen.png" "$shots/run/GameData"
echo "title: ok"
