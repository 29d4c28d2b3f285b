#!/usr/bin/env bash
# The prologue, played as a player would on the real game under Xvfb: "Yes"
# to the window-mode question, Space on the title, "最初から始める" from its
# menu; the prologue fades in and types its first page; Space held turns the
# pages to the end, and the scene changes. Keys are real X key events.
#
# Checked on screenshots: two shots a moment apart differ inside the message
# frame (230, 400, 512 x 136) while the page types, the portrait frame at
# (50, 400) shows, a later page shows a speaker's portrait inside it, and
# once the pages are over the message box is gone and stays gone. The
# prologue's music is captured through SDL's disk audio driver and must not
# be silent.
#
# The screenshots stay in <build folder>/e2e-prologue/; with TG_UPDATE_DOCS=1
# two of them are also copied to docs/ of the source tree.
#   prologue.sh <tessarin-grux> <build folder>
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x11.bash"
source "$here/road.bash"
e2e_script "$@"

game_folder prologue
# The music is captured through SDL's disk audio driver.
mix="$shots/mix.raw"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$mix"

start_game

# --- the title: Space, then "最初から始める" (row 2)
title_to_new_game

# --- the prologue: the title fades out, the crystal and the box fade in
# (51 steps each), and the first page starts typing
until_seen 20 box_shown || fail "no message box after the choice"
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the game ended after the choice"
shot typing1
from=$(stat -c %s "$mix" 2>/dev/null || echo 0)
sleep 0.25
shot typing2
d=$(differ typing1 typing2 512 136 230 400)
echo "message frame changed by $d while typing (RMSE)"
gt "$d" 0.003 || fail "nothing types in the message frame"
gt "$(brightest typing2 136 4 50 400)" 0.4 || fail "no portrait frame at (50, 400)"
box_shown typing2 || fail "no message frame at (230, 400)"
sleep 1.5
shot opening

# --- Space held turns a page every 0.1 s once it is typed out; a few pages
# in, a speaker's portrait shows (held on, a second at a time, as long as a
# loaded machine types the pages slowly)
hold space 9
portrait_shown() { gt "$(mean now 120 120 56 410)" 0.15; }
repeat_until 120 portrait_shown "no speaker's portrait a few pages in" eval 'hold space 1; sleep 0.5'
cp "$shots/now.png" "$shots/talk.png"
# The prologue's own music played meanwhile (the title's stopped before it).
to=$(stat -c %s "$mix" 2>/dev/null || echo 0)
loud=$(tail -c +"$((from + 1))" "$mix" | head -c "$((to - from))" | tr -d '\0' | wc -c)
echo "mix during the prologue: $((to - from)) bytes, $loud not zero"
[ $((loud * 100)) -gt $((to - from)) ] || fail "the prologue is silent"

# Short holds: Space must be up again before the next scene (the city map)
# has faded in, or it would act there too.
for _ in $(seq 120); do
  hold space 0.5
  kill -0 "$pid" 2>/dev/null || fail "the game ended during the prologue"
  shot now
  box_shown now || break
done
sleep 3
shot after
box_shown after && fail "the prologue did not end: the message box is still there"
d=$(differ talk after 800 600 0 0)
echo "the screen after the prologue differs by $d"
gt "$d" 0.05 || fail "the scene did not change"
gt "$(mean after 800 600 0 0)" 0.02 || fail "the next scene shows nothing"

close_and_confirm "$win"

if [ "${TG_UPDATE_DOCS:-}" = 1 ]; then
  mkdir -p "$here/../../docs"
  cp "$shots/opening.png" "$here/../../docs/prologue-opening.png"
  cp "$shots/talk.png" "$here/../../docs/prologue-talk.png"
fi
rm -rf "$shots/screen.png" "$shots/a.png" "$shots/b.png" "$mix" "$shots/run/GameData"
echo "prologue: ok"
