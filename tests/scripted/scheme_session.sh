#!/usr/bin/env bash
# The colour and icon scheme editor in whole sessions of the shell under the
# start command, headless and scripted (Options, then Colors/Icons...): the
# shipped look saved as a scheme is exactly the shipped "default.scm";
# colours, fonts, both Start-menu icons and a system icon changed and applied
# reach "graphics.ini", "orvane.ini" and the icon file at Quit; after a new
# start the saved scheme loaded and applied brings back every colour, font
# and icon, in the files and on the screen; damaged and hostile scheme files
# are refused with the message and change nothing; Cancel after opening a
# scheme changes nothing. Snapshots of the editor are left in the test
# directory.
set -u
. "$(dirname "$0")/common.sh"
[ -n "$probe" ] || fail "no png_probe given"
export ORVANE_SHELL="$(cd "$(dirname "$orvane")" && pwd)/ovshell"
data="$(cd "$(dirname "$orvane")/../share/orvane" && pwd)"
cp "$data"/* "$home"/
shipped="$dir/shipped"
mkdir -p "$shipped"
cp "$data"/* "$shipped"/

run_session() {  # script name
  export ORVANE_INPUT="$dir/$1"
  "$orvane" > "$dir/$1.out" 2>&1
  code=$?
  [ "$code" -eq 0 ] || fail "$1 ended with $code: $(cat "$dir/$1.out")"
}
probe_is() {  # label file expected points...
  local label="$1" file="$2" expected="$3"
  shift 3
  local got
  got="$("$probe" "$file" "$@" | tail -n +2 | tr '\n' ' ')"
  [ "$got" = "$expected " ] || fail "$label: pixels $* are $got, expected $expected"
}
line_of() { sed -n "${2}p" "$1" | tr -d '\r'; }
# The look the configuration files and icon files hold: colours and fonts of
# graphics.ini, the two icon texts of orvane.ini, the six system icons.
look_of() {  # directory
  sed -n '5,48p' "$1/graphics.ini"
  sed -n '2,3p' "$1/orvane.ini"
  cat "$1"/folderc.ico "$1"/hardrive.ico "$1"/floppy.ico "$1"/floppy3.ico "$1"/cd-rom.ico \
    "$1"/dosico.ico
}
# The pixels of the miniature, the icon boxes and the icon list, every 2 pixels.
points=()
for y in $(seq 172 2 335); do for x in $(seq 95 2 299); do points+=("$x,$y"); done; done
for y in $(seq 283 1 328); do for x in 445 450 455 460 464; do points+=("$x,$y"); done; done
for y in $(seq 334 2 380); do for x in $(seq 306 2 326); do points+=("$x,$y"); done; done
same_picture() {  # label a.png b.png
  "$probe" "$2" "${points[@]}" > "$dir/a.txt" || fail "$1: cannot read $2"
  "$probe" "$3" "${points[@]}" > "$dir/b.txt" || fail "$1: cannot read $3"
  cmp -s "$dir/a.txt" "$dir/b.txt" || fail "$1: $2 and $3 differ"
}

# Positions: role list row k at y 144 + 16 k, colour list row k at 246 + 16 k,
# the font drop-down's list row k at 152 + 16 k; the miniature's title bar
# (200, 190), list box (230, 290), background (100, 330). In the icon
# editor, the swatch of colour c (0-7) at (260 + 19 c, 233) and grid cell
# (1, 1) at (151, 173).
edit_icon() {  # key colour
  printf 'key %s\nwait 0.5\nclick %d 233\nwait 0.1\nclick 151 173\nclick 156 173\nclick 161 178\n' \
    "$1" $((260 + 19 * $2))
  printf 'wait 0.2\nsnap %s\nkey Enter\nwait 0.5\n' "$dir/icon_$1.png"
}

# 1. The editor on the shipped look: saved as mine.scm; then changes, saved
#    as changed.scm, applied, Quit.
{
  printf 'wait 4\nkey Alt+O\nwait 1\nsnap %s\nclick 333 305\nwait 1\nsnap %s\n' "$dir/options.png" "$dir/editor.png"
  printf 'key Alt+S\nwait 0.5\nsnap %s\ntype mine.scm\nkey Enter\nwait 0.5\n' "$dir/save_as.png"
  # Title Bar Bgrd (chosen at opening): Green.
  printf 'click 360 294\nwait 0.3\n'
  # Title Bar Text: Yellow and the second font.
  printf 'click 200 190\nwait 0.3\nclick 360 294\nwait 0.3\n'
  printf 'click 215 148\nwait 0.5\nsnap %s\nclick 215 184\nwait 0.5\n' "$dir/font_list.png"
  # Main Background: Red. List Box Forg (a second click): the third font.
  printf 'click 100 330\nwait 0.3\nclick 360 278\nwait 0.3\n'
  printf 'click 230 290\nwait 0.3\nclick 230 290\nwait 0.3\n'
  printf 'click 215 148\nwait 0.5\nclick 215 200\nwait 0.5\n'
} > "$dir/change.txt"
{
  edit_icon Alt+G 4
  edit_icon Alt+T 2
  edit_icon Alt+I 5
  printf 'wait 0.3\nsnap %s\n' "$dir/changed.png"
  printf 'key Alt+S\nwait 0.5\ntype changed.scm\nkey Enter\nwait 0.5\n'
  printf 'key Enter\nwait 1\nkey Esc\nwait 1\nsnap %s\nkey Esc\nwait 1\n' "$dir/applied.png"
} >> "$dir/change.txt"
run_session change.txt

[ -f "$home/mine.scm" ] || fail "the scheme was not saved"
cmp -s "$home/mine.scm" "$data/default.scm" ||
  fail "the shipped look saved as a scheme differs from the shipped default.scm"
[ "$(line_of "$home/graphics.ini" 5)" = " 2 " ] || fail "Title Bar Bgrd is $(line_of "$home/graphics.ini" 5)"
[ "$(line_of "$home/graphics.ini" 6)" = " 14 " ] || fail "Title Bar Text is $(line_of "$home/graphics.ini" 6)"
[ "$(line_of "$home/graphics.ini" 15)" = " 4 " ] || fail "Main Background is $(line_of "$home/graphics.ini" 15)"
[ "$(line_of "$home/graphics.ini" 40)" = "orvbold.ovf" ] ||
  fail "the title bar font is $(line_of "$home/graphics.ini" 40)"
[ "$(line_of "$home/graphics.ini" 47)" = "orvnarr.ovf" ] ||
  fail "the list font is $(line_of "$home/graphics.ini" 47)"
for n in 2 3; do
  [ "$(line_of "$home/orvane.ini" $n)" != "$(line_of "$data/orvane.ini" $n)" ] ||
    fail "line $n of orvane.ini (a Start-menu icon) did not change"
done
case "$(line_of "$home/orvane.ini" 2)" in "IDRAW018018;;"*) ;; *) fail "the group icon lost its red pixels" ;; esac
cmp -s "$home/folderc.ico" "$data/folderc.ico" && fail "the folder icon file did not change"
cmp -s "$home/hardrive.ico" "$data/hardrive.ico" || fail "an icon that was not edited changed"
# On the screen: the miniature's title bar, the background and the list text.
probe_is "editor opened" "$dir/editor.png" "1 3" 110,186 100,330
probe_is "changed" "$dir/changed.png" "2 4" 110,186 100,330
# The desktop is drawn in the new background colour once Options closes.
probe_is "applied" "$dir/applied.png" "4" 600,300

# 2. A new start shows the changed look; the saved scheme loaded brings the
#    shipped look back, on the screen and, after OK and Quit, in the files.
cat > "$dir/load.txt" <<SCRIPT
wait 4
key Alt+O
wait 1
click 333 305
wait 1
snap $dir/reopened.png
key Alt+O
wait 0.5
snap $dir/open_file.png
type mine.scm
key Enter
wait 0.5
snap $dir/loaded.png
key Enter
wait 1
key Esc
wait 1
key Esc
wait 1
SCRIPT
run_session load.txt
same_picture "the changed look after a new start" "$dir/changed.png" "$dir/reopened.png"
same_picture "the loaded scheme on the screen" "$dir/editor.png" "$dir/loaded.png"
look_of "$home" > "$dir/look.home"
look_of "$shipped" > "$dir/look.shipped"
cmp -s "$dir/look.home" "$dir/look.shipped" ||
  fail "the loaded scheme did not bring back every colour, font and icon"

# 3. Damaged and hostile scheme files: each is refused with the message and
#    nothing changes; then a sound scheme opened and cancelled changes nothing.
scm="$data/default.scm"
printf 'not a scheme\r\n' > "$home/plain.scm"
sed '3s/.*/ 16 /' "$scm" > "$home/colour16.scm"
sed '4s/.*/ -1 /' "$scm" > "$home/colourneg.scm"
sed '5s/.*/ 2x /' "$scm" > "$home/colourtext.scm"
sed '32s/.*/IDRAWFILE=..\\\\..\\\\etc\\\\passwd/' "$scm" > "$home/iconref.scm"
sed '33s/.*/IDRAWFILE=C:\\\\ETC\\\\PASSWD/' "$scm" > "$home/iconref2.scm"
sed '35s/.*/ 20 /' "$scm" > "$home/iconsize.scm"
sed '100s/.*/ 40000 /' "$scm" > "$home/iconword.scm"
sed '630s/.*/..\\\\orvane.ovf/' "$scm" > "$home/fontup.scm"
sed '644s/.*/C:\\\\TMP\\\\X.OVF/' "$scm" > "$home/fontpath.scm"
head -n 300 "$scm" > "$home/cut.scm"
head -n 636 "$scm" > "$home/cutfonts.scm"
sed '2s/.*/[COLOURS]/' "$scm" > "$home/tag.scm"
hostile="plain colour16 colourneg colourtext iconref iconref2 iconsize iconword fontup fontpath cut cutfonts tag"
{
  printf 'wait 4\nkey Alt+O\nwait 1\nclick 333 305\nwait 1\n'
  for name in $hostile; do
    printf 'key Alt+O\nwait 0.5\ntype %s.scm\nkey Enter\nwait 0.5\nsnap %s\nkey Enter\nwait 0.3\n' \
      "$name" "$dir/refused_$name.png"
  done
  printf 'snap %s\nkey Enter\nwait 1\n' "$dir/after_refusals.png"
  printf 'click 333 305\nwait 1\nkey Alt+O\nwait 0.5\ntype changed.scm\nkey Enter\nwait 0.5\n'
  printf 'snap %s\nkey Esc\nwait 1\nkey Esc\nwait 1\nkey Esc\nwait 1\n' "$dir/opened_then_cancel.png"
} > "$dir/hostile.txt"

run_session hostile.txt
look_of "$home" > "$dir/look.home"
cmp -s "$dir/look.home" "$dir/look.shipped" || fail "a refused or cancelled scheme changed the look"
same_picture "after the refusals" "$dir/editor.png" "$dir/after_refusals.png"
probe_is "a sound scheme opened" "$dir/opened_then_cancel.png" "2 4" 110,186 100,330
# Every refusal showed the message box over the editor: its title bar where
# the editor shows the miniature's background.
probe_is "the editor" "$dir/editor.png" "15" 320,196
for name in $hostile; do
  probe_is "$name.scm refused" "$dir/refused_$name.png" "1" 320,196
done
grep -q 'passwd' "$home/orvane.ini" && fail "a hostile icon reference reached orvane.ini"
echo "scheme session passed"
exit 0
