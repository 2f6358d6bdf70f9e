#!/usr/bin/env bash
# The files the host tool writes and the libraries it loads, as its user meets
# them: destinations checked before a picture is read, Ctrl+C during a
# download, a full disk, names outside ASCII both ways, pull run again and
# again and twice at once, the camera library found elsewhere. Named checks
# (--list), each making the fixtures it needs.
#
# The tool is started with wine itself, not through the test wrapper: a
# signal to the wine process's own pid reaches the program as the console's
# Ctrl+C, and a wrapper's pid would be bash's. Output goes to files, so no
# Wine helper process holds a pipe of CTest's.
set -u
. "$(dirname "$0")/support/shell_checks.sh"
host="$1"
shift
bin="$(cd "$(dirname -- "$host")" && pwd)"
: "${WINEPREFIX:=$(pwd)/wineprefix}"
export WINEPREFIX WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mounts=()
unmount_all() {
  local m
  for m in "${mounts[@]}"; do umount "$m" 2>/dev/null; done
}

# tool ARGS...: one run; sets `status` and `out` (stdout, then stderr).
tool() {
  wine "$host" "$@" >"$work/stdout" 2>"$work/stderr" </dev/null
  status=$?
  out="$(cat "$work/stdout" "$work/stderr")"
}
# expect NAME STATUS PATTERN... -- ARGS...: runs the tool; every PATTERN
# (extended regex) must be in its output, a PATTERN starting with ! must not.
expect() {
  local name="$1" want="$2"; shift 2
  local patterns=()
  while [ "$1" != -- ]; do patterns+=("$1"); shift; done
  shift
  tool "$@"
  if [ "$status" -ne "$want" ]; then bad "$name: exit $status, wanted $want" "$out"; return 1; fi
  local p
  for p in "${patterns[@]}"; do
    if [ "${p:0:1}" = '!' ]; then
      if grep -qE -- "${p:1}" <<<"$out"; then bad "$name: /${p:1}/ in:" "$out"; return 1; fi
    elif ! grep -qE -- "$p" <<<"$out"; then bad "$name: no /$p/ in:" "$out"; return 1; fi
  done
  ok "$name"
}
# The tool's temporaries: "~tessaly-" and eight hex digits, ".part" for a
# file, inside a folder of the run's own with no ".part".
no_part_files() {  # NAME DIR
  local left
  left="$(find "$2" -name '~tessaly-????????.part' -o -name '~tessaly-????????' 2>/dev/null)"
  [ -z "$left" ] && ok "$1" || bad "$1" "$left"
}
# whether a temporary is being written in the run's folder of them in DIR
has_temporary() {  # DIR
  compgen -G "$1/~tessaly-*/~tessaly-*.part" >/dev/null
}
# waits until the tool's temporary is in DIR while the process runs; false
# when it ended first
await_temporary() {  # PID DIR
  while kill -0 "$1" 2>/dev/null; do
    has_temporary "$2" && return 0
    sleep 0.05
  done
  return 1
}

# Fixtures: real pictures with names outside ASCII, and large ones.
make_cam() {
  mkdir -p "$work/cam"
  convert -size 320x240 gradient:red-blue "$work/cam/Über.jpg" 2>/dev/null
  convert -size 64x64 plasma:fractal "$work/cam/garden.png" 2>/dev/null
  convert -size 100x80 xc:orange "$work/cam/straße.bmp" 2>/dev/null
}
make_big() {
  mkdir -p "$work/big"
  convert -size 32x32 xc:green "$work/big/a-small.jpg" 2>/dev/null
  truncate -s 200M "$work/big/b-large.jpg"
}

# The destination is checked before the camera is asked for the picture: no
# download (no progress line), and the cause named with the path.
test:destination-checked-first() {
  local name pattern args
  echo "a file" >"$work/afile"
  while IFS='|' read -r name pattern args; do
    [ -n "$name" ] || continue
    eval "set -- $args"
    expect "destination: $name" 1 "$pattern" '!(bytes|iB) in [0-9.]+ s' -- "$@"
  done <<EOF
missing folder|cannot write $work.nowhere.x\.jpg: the folder $work.nowhere does not exist|get 1 "$work/nowhere/x.jpg"
name not valid|cannot write $work.a\?b\.jpg: the name is not valid for a file|get 1 "$work/a?b.jpg"
a colon, which Wine takes|cannot write $work.a:b\.jpg: the name is not valid for a file|get 1 "$work/a:b.jpg"
a drive that is not there|cannot write q:x\.jpg: the folder q: does not exist|get 1 "q:x.jpg"
no name at all|^tessaly-host: no file name is given|get 1 ""
a missing folder with no name after it|cannot write $work.nowhere/: no file name is given|get 1 "$work/nowhere/"
a device name|cannot write $work.nul\.jpg: the name is a device's|get 1 "$work/nul.jpg" --force
a port with a superscript digit|cannot write $work.COM¹\.jpg: the name is a device's|get 1 "$work/COM¹.jpg"
port 0|cannot write $work.lpt0\.x\.jpg: the name is a device's|get 1 "$work/lpt0.x.jpg"
a dot at the end|cannot write $work.x\.: the name ends in a dot|get 1 "$work/x."
a name too long|the name is too long \(a file name has at most 255|get 1 "$work/$(printf 'n%.0s' {1..256}).jpg"
existing file kept|$work.afile exists; use --force to replace it|get 1 "$work/afile"
thumbnail into a missing folder|the folder $work.nowhere does not exist|info 1 --thumbnail "$work/nowhere/t.bmp"
a folder with a device's name|cannot create the folder $work.aux: the name is a device's|pull "$work/aux"
pull into a file|$work.afile is a file, not a folder|pull "$work/afile"
EOF
}

# The temporary is short whatever the name: 255 characters are saved.
test:destination-name-of-255() {
  expect "destination: a name of 255 characters" 0 'written to' -- get 1 "$work/$(printf 'n%.0s' {1..251}).jpg"
}
test:destination-new-folder-with-separator() {
  expect "destination: a new folder named with a separator at its end" 0 '4 of 4 pictures saved' -- pull "$work/new/"
}
# A folder that is there takes the picture under its own name.
test:destination-existing-folder() {
  mkdir -p "$work/adir"
  expect "destination: an existing folder" 0 '1 of 1 picture saved' -- get 1 "$work/adir"
  expect "destination: an existing folder, a separator at its end" 0 '1 of 1 picture saved' -- get 2 "$work/adir/"
  [ "$(ls "$work/adir" | tr '\n' ' ')" = "PICT0001.JPG PICT0002.JPG " ] && ok "destination: an existing folder's files" \
    || bad "destination: an existing folder's files" "$(ls "$work/adir")"
}
# Picture bytes are not written to a terminal (a pseudo-terminal here, as
# under a terminal emulator): the tool says how to redirect them.
test:standard-output-a-console() {
  if script -qec "wine '$host' get 1 - 2>'$work/console.err'" /dev/null >"$work/console.out" </dev/null; then
    bad "standard output a console: refused" "$(cat "$work/console.out" "$work/console.err")"
  elif grep -q "standard output is a console" "$work/console.err" && [ "$(wc -c <"$work/console.out")" -lt 100 ]; then
    ok "standard output a console: refused"
  else
    bad "standard output a console: refused" "$(cat "$work/console.out" "$work/console.err")"
  fi
}

# A picture larger than the tool can hold in memory: one cause, the tool's own.
test:picture-too-large-for-memory() {
  mkdir -p "$work/huge" && truncate -s 2427454801 "$work/huge/huge.jpg"
  expect "a picture too large for memory" 1 "^tessaly-host: not enough memory for a picture of 2427454801 bytes\$" \
    '!internal error' -- --camera-dir "$work/huge" get 1 "$work/huge.jpg"
}

# Temporaries left by a run that was ended outright (killed, its terminal
# closed) are removed by the next run that writes into their folder: a part
# beside a file, the run's folder of them with its parts; files of the
# user's that only look alike stay, and so does a folder of that form that
# holds one.
test:leftover-temporary() {
  local f
  mkdir -p "$work/leftover/~tessaly-0000beef" "$work/leftover/~tessaly-0000cafe" "$work/leftover/~tessaly-1234"
  for f in '~tessaly-0badf00d.part' x.jpg.part '~tessaly-1234.part' '~tessaly-0badf00d.part.txt' \
           '~tessaly-0000beef/~tessaly-00000001.part' '~tessaly-0000beef/~tessaly-00000002.part' \
           '~tessaly-0000cafe/~tessaly-00000003.part' '~tessaly-0000cafe/notes.txt' '~tessaly-1234/~tessaly-00000004.part'; do
    head -c 1000 /dev/zero >"$work/leftover/$f"
  done
  expect "destination: a leftover temporary goes" 0 'written to' -- get 1 "$work/leftover/x.jpg"
  [ "$(cd "$work/leftover" && find . | LC_ALL=C sort | tr '\n' ' ')" = ". ./x.jpg ./x.jpg.part ./~tessaly-0000cafe \
./~tessaly-0000cafe/notes.txt ./~tessaly-0badf00d.part.txt ./~tessaly-1234 ./~tessaly-1234.part ./~tessaly-1234/~tessaly-00000004.part " ] \
    && ok "destination: the leftovers go, the user's look-alikes stay" \
    || bad "destination: the leftovers go, the user's look-alikes stay" "$(cd "$work/leftover" && find .)"
}

# A run's folder of temporaries is held open while it lasts, empty or not:
# a second run into the same folder meanwhile leaves it and the part being
# written be, and both runs save every picture whole. The first picture's
# read held up keeps its part in the folder (without the hold, a second run
# slow to start under load found the part already renamed); the second
# picture's record held up keeps the folder empty (the fifth read of a record: the plan reads
# three, the first picture reads its own once more before its download).
test:temporaries-of-a-live-run-kept() {
  local pid n
  mkdir -p "$work/slow"
  for n in 1 2 3; do
    convert -seed $n -size 100x100 xc:gray +noise Random -quality 85 "$work/slow/p$n.jpg" 2>/dev/null
  done
  DIGITACAM_SIM_FAIL="6:1:hang=8000,18:5:hang=6000" wine "$host" --camera-dir "$work/slow" --camera-link serial pull "$work/live" \
    >"$work/live.out" 2>&1 </dev/null &
  pid=$!
  await_temporary $pid "$work/live"
  expect "live run's temporaries: a second run beside it" 0 'written to' -- get 1 "$work/live/other.jpg"
  has_temporary "$work/live" && ok "live run's temporaries: its part kept" \
    || bad "live run's temporaries: its part kept" "$(cd "$work/live" && find .)"
  while kill -0 $pid 2>/dev/null && [ ! -e "$work/live/p1.jpg" ]; do sleep 0.05; done
  sleep 0.5
  if compgen -G "$work/live/~tessaly-*" >/dev/null && ! has_temporary "$work/live"; then
    tool get 1 "$work/live/another.jpg"
    compgen -G "$work/live/~tessaly-*" >/dev/null && ok "live run's temporaries: its empty folder kept" \
      || bad "live run's temporaries: its empty folder kept" "$(cd "$work/live" && find .)"
  else
    bad "live run's temporaries: no empty folder of them between two pictures" "$(cd "$work/live" && find .)"
  fi
  wait $pid; status=$?
  for n in 1 2 3; do cmp -s "$work/slow/p$n.jpg" "$work/live/p$n.jpg" || status=9; done
  [ $status -eq 0 ] && ok "live run's temporaries: the run saved every picture whole" \
    || bad "live run's temporaries: the run saved every picture whole (exit $status)" "$(cat "$work/live.out"; ls -l "$work/live")"
  no_part_files "live run's temporaries: none left" "$work/live"
}

# A run writes only files it names itself: a file of the user's that looks
# like an old temporary stays, and a picture and a thumbnail that want one
# name get two. "Kept": every picture deleted from the camera has its own
# bytes on disk, and no file holds another's.
test:collisions-temporary-look-alike() {
  mkdir -p "$work/parts" "$work/parts-out"
  convert -size 48x36 xc:navy "$work/parts/b.jpg" 2>/dev/null
  convert -size 48x36 gradient:white-black "$work/parts/a.jpg" 2>/dev/null
  echo "the user's own notes" >"$work/parts-out/b.jpg.part"
  expect "collisions: a file named like a temporary stays" 0 '^2 of 2 pictures saved .*2 deleted' -- \
    --camera-dir "$work/parts" pull "$work/parts-out" --delete-after
  [ "$(cat "$work/parts-out/b.jpg.part")" = "the user's own notes" ] && cmp -s "$work/parts/b.jpg" "$work/parts-out/b.jpg" \
    && ok "collisions: b.jpg.part and b.jpg both kept" || bad "collisions: b.jpg.part and b.jpg both kept" "$(ls -l "$work/parts-out")"
}
test:collisions-picture-named-as-a-thumbnail() {
  local kept=1
  mkdir -p "$work/twins" "$work/twins-out"
  convert -size 40x30 xc:teal "$work/twins/a.jpg.thumb.bmp" 2>/dev/null
  convert -size 48x36 gradient:white-black "$work/twins/a.jpg" 2>/dev/null
  expect "collisions: a picture named as another's thumbnail" 0 '^2 of 2 pictures saved .*2 deleted' \
    'Thumbnails: 2 saved' -- --camera-dir "$work/twins" pull "$work/twins-out" --thumbnails --force --delete-after
  # The camera's a.jpg comes first: its thumbnail takes a.jpg.thumb.bmp, and
  # the picture of that name gets the next free one.
  cmp -s "$work/twins/a.jpg" "$work/twins-out/a.jpg" || kept=0
  cmp -s "$work/twins/a.jpg.thumb.bmp" "$work/twins-out/a.jpg.thumb-2.bmp" || kept=0
  [ "$(ls "$work/twins-out" | wc -l)" = 4 ] || kept=0
  [ $kept = 1 ] && ok "collisions: every picture and thumbnail in a file of its own" \
    || bad "collisions: every picture and thumbnail in a file of its own" "$(ls -l "$work/twins-out")"
}

# A file in place is the picture only when it is the same picture: its size
# and its camera time (its bytes when the time does not match, as in files
# of older versions); a different picture under a taken name is saved as
# NAME-2, across runs too. Two cards of one day; the zone is Japan's, so
# the camera's clock (its wall-clock reading) and the files' UTC differ.
test:same-picture() {
  local f name want patterns args same times size
  mkdir -p "$work/card1" "$work/card2" "$work/card3"
  # Random pictures of one size may come out the same length, and the same
  # length at the same time is the same picture: each its own size.
  for f in card1/IMG_0001:64x48 card1/IMG_0002:72x54 card2/IMG_0001:80x60 card3/IMG_0001:88x66 card3/IMG_0002:96x72; do
    convert -size "${f#*:}" "plasma:fractal" "$work/${f%:*}.JPG" 2>/dev/null
  done
  cp "$work/card1/IMG_0002.JPG" "$work/card2/"
  touch -d '2024-07-01 08:00:00 UTC' "$work"/card?/*
  while IFS='|' read -r name want patterns args; do
    [ -n "$name" ] || continue
    eval "set -- $args"
    eval "patterns=($patterns)"
    TZ=JST-9 expect "same picture: $name" "$want" "${patterns[@]}" -- "$@"
  done <<EOF
first card|0|'^2 of 2 pictures saved'|--camera-dir "$work/card1" pull "$work/days"
again: nothing to save|0|'^0 of 2 pictures saved .*2 skipped' 'IMG_0001\.JPG: the same picture is already there, skipped'|--camera-dir "$work/card1" pull "$work/days"
second card: a new picture under a taken name|0|'^1 of 2 pictures saved .*1 skipped' '\[1/2\] IMG_0001-2\.JPG '|--camera-dir "$work/card2" pull "$work/days"
camera time in JSON|0|'"time": "2024-07-01T17:00:00"' '"fileTime": "2024-07-01T08:00:00Z"'|--camera-dir "$work/card1" pull "$work/days" --json
pattern: first card moved|0|'^2 of 2 pictures saved .*2 deleted'|--camera-dir "$work/card1" pull "$work/moved" --delete-after --name 'day-%Y%m%d%e'
pattern: second card of the day|0|'^2 of 2 pictures saved .*2 deleted'|--camera-dir "$work/card3" pull "$work/moved" --delete-after --name 'day-%Y%m%d%e'
EOF
  same=1
  cmp -s "$work/card2/IMG_0001.JPG" "$work/days/IMG_0001-2.JPG" && cmp -s "$work/card1/IMG_0001.JPG" "$work/days/IMG_0001.JPG" || same=0
  cmp -s "$work/card3/IMG_0002.JPG" "$work/moved/day-20240701-4.JPG" || same=0
  [ "$(ls "$work/days" | wc -l)" = 3 ] && [ "$(ls "$work/moved" | LC_ALL=C sort | tr '\n' ' ')" = 'day-20240701-2.JPG day-20240701-3.JPG day-20240701-4.JPG day-20240701.JPG ' ] || same=0
  [ $same = 1 ] && ok "same picture: every picture in a file of its own" || bad "same picture: every picture in a file of its own" "$(ls -l "$work/days" "$work/moved")"
  times=1
  for f in "$work"/days/* "$work"/moved/*; do [ "$(stat -c %Y "$f")" = "$(stat -c %Y "$work/card1/IMG_0001.JPG")" ] || times=0; done
  [ $times = 1 ] && ok "same picture: every file carries the camera time" || bad "same picture: every file carries the camera time" "$(ls -l --full-time "$work/days" "$work/moved")"
  # Files of older versions carry the download time: the bytes tell. One of
  # the same size with other bytes is another picture. A picture found
  # that way is named by the file that holds it, not the free name tried.
  touch "$work/days/IMG_0001.JPG"
  size=$(stat -c %s "$work/days/IMG_0002.JPG")
  head -c "$size" /dev/zero >"$work/days/IMG_0002.JPG"
  TZ=JST-9 expect "same picture: by its bytes when the time differs" 0 '^1 of 2 pictures saved .*1 skipped' \
    '\[2/2\] IMG_0002-2\.JPG ' '^\[1/2\] IMG_0001\.JPG: the same picture is already there as .*IMG_0001\.JPG, skipped$' \
    '!IMG_0001-[0-9]' -- --camera-dir "$work/card1" pull "$work/days" --verify
  cmp -s "$work/card1/IMG_0002.JPG" "$work/days/IMG_0002-2.JPG" && ok "same picture: the other picture kept, this one saved" \
    || bad "same picture: the other picture kept, this one saved" "$(ls -l "$work/days")"
}

# A dry run shows each picture's planned file and reads no picture data
# (the simulator's call log), makes no folder; --since leaves out what the
# camera took before.
test:dry-run-and-since() {
  expect "dry run: every planned file" 0 '^\[1/4\] PICT0001\.JPG -> .*planned.PICT0001\.JPG$' \
    '^Dry run: 4 of 4 pictures would be saved to .*planned \(46\.3 KiB\); nothing was read or written\.$' \
    -- pull "$work/planned" --dry-run
  [ ! -e "$work/planned" ] && ok "dry run: no folder made" || bad "dry run: no folder made" "$(ls -la "$work/planned")"
  expect "dry run: after a pull, what is there" 0 '^2 of 2 pictures saved' -- get 1-2 "$work/planned"
  rm -f "$work/calls.log"
  DIGITACAM_SIM_LOG="$work/calls.log" expect "dry run: the same pictures would be skipped" 0 \
    '^\[1/4\] PICT0001\.JPG: the same picture is already there as .*; would be skipped$' \
    'would be saved to .*, 2 skipped \(already there\)' -- pull "$work/planned" --dry-run
  if grep -q '^ReadPictureData' "$work/calls.log" || ! grep -q '^GetPictureInfo' "$work/calls.log"; then
    bad "dry run: no picture data read" "$(cat "$work/calls.log")"
  else
    ok "dry run: no picture data read"
  fi
  expect "since: the pictures from that time on" 0 '^2 of 4 pictures saved .*2 left out \(before --since\)' \
    '!PICT000[12]' -- pull "$work/since" --since 2001-05-14T09:40
  expect "since: a date that does not parse" 2 '--since takes a time on the camera' -- pull "$work/since" --since 14.5.2001
}

# Dated folders from the pattern, made as needed; a pattern whose literal
# parts would leave the folder or name a device is refused before anything
# is read; folders made for a picture that failed are removed again.
test:dated-folders() {
  local pattern why
  mkdir -p "$work/card1"
  convert -size 64x48 "plasma:fractal" "$work/card1/IMG_0001.JPG" 2>/dev/null
  convert -size 72x54 "plasma:fractal" "$work/card1/IMG_0002.JPG" 2>/dev/null
  touch -d '2024-07-01 08:00:00 UTC' "$work"/card1/*
  TZ=JST-9 expect "dated folders: made" 0 '^2 of 2 pictures saved' '\[1/2\] 2024.07.01.IMG_0001\.JPG ' \
    -- --camera-dir "$work/card1" pull "$work/dated" --name '%Y/%m/%d/%n%e'
  TZ=JST-9 expect "dated folders: a backslash too" 0 '^2 of 2 pictures saved' \
    -- --camera-dir "$work/card1" pull "$work/dated" --name '%Y-%m\%n%e'
  cmp -s "$work/card1/IMG_0002.JPG" "$work/dated/2024/07/01/IMG_0002.JPG" && cmp -s "$work/card1/IMG_0001.JPG" "$work/dated/2024-07/IMG_0001.JPG" \
    && ok "dated folders: the files in them" || bad "dated folders: the files in them" "$(find "$work/dated")"
  while IFS='|' read -r pattern why; do
    [ -n "$pattern" ] || continue
    expect "dated folders: '$pattern' refused" 2 "the --name pattern '.*' $why" -- pull "$work/refused" --name "$pattern"
  done <<'EOF'
../%n%e|names the folder '\.\.'
%Y/../../%n|names the folder '\.\.'
/%n%e|starts at a root
%Y//%n|has an empty folder name
c:/%n|has the part 'c:': the name is not valid
%Y/aux/%n%e|has the part 'aux': the name is a device's
EOF
  [ ! -e "$work/refused" ] && ok "dated folders: nothing made for a refused pattern" || bad "dated folders: nothing made for a refused pattern"
  mkdir -p "$work/card4" && cp "$work/card1/IMG_0001.JPG" "$work/card4/" && touch -d '2023-01-02 12:00:00 UTC' "$work/card4/IMG_0001.JPG"
  DIGITACAM_SIM_FAIL="6:1:-1017" expect "dated folders: a failed picture" 1 '^0 of 1 picture saved .*1 failed' \
    -- --camera-dir "$work/card4" pull "$work/dated" --name '%Y/%m/%n%e'
  [ ! -e "$work/dated/2023" ] && ok "dated folders: none left empty" || bad "dated folders: none left empty" "$(find "$work/dated")"
}

# Names outside ASCII, both ways; text into a file is UTF-8 with LF.
test:names-outside-ascii() {
  local uber
  make_cam
  expect "names: listed in UTF-8" 0 '^ +[0-9]  Über\.jpg$' '^ +[0-9]  straße\.bmp$' -- --camera-dir "$work/cam" list
  uber=$(sed -n 's/^ *\([0-9]\)  Über\.jpg$/\1/p' "$work/stdout")
  if grep -q $'\r' "$work/stdout"; then bad "names: LF line ends" "$(od -c "$work/stdout" | head)"; else ok "names: LF line ends"; fi
  expect "names: a Unicode destination" 0 'written to .*日本 写真\.jpg' -- --camera-dir "$work/cam" get "${uber:-1}" "$work/日本 写真.jpg"
  cmp -s "$work/cam/Über.jpg" "$work/日本 写真.jpg" && ok "names: byte-identical" || bad "names: byte-identical"
}
test:names-outside-ascii-pulled() {
  make_cam
  expect "names: pulled" 0 '3 of 3 pictures saved' -- --camera-dir "$work/cam" pull "$work/ünï"
  cmp -s "$work/cam/straße.bmp" "$work/ünï/straße.bmp" && cmp -s "$work/cam/Über.jpg" "$work/ünï/Über.jpg" \
    && ok "names: pulled byte-identical" || bad "names: pulled byte-identical" "$(ls "$work/ünï")"
}

# Names a camera may give: reserved on Windows (saved under a safe name), or
# with control characters (spelled out as \xHH on a terminal and in text,
# kept in JSON). The folder camera serves a C1 control as the code page's
# byte, as a camera's 8-bit name would hold it.
make_odd() {
  local name
  mkdir -p "$work/odd"
  convert -size 320x240 gradient:red-blue "$work/picture.jpg" 2>/dev/null
  for name in 'COM¹.jpg' 'LPT0.jpg' 'lpt³.x.jpg' $'bell\xc2\x81\xc2\x8d2J.jpg'; do cp "$work/picture.jpg" "$work/odd/$name"; done
}
test:names-reserved() {
  make_odd
  expect "names: reserved ones saved safe" 0 '4 of 4 pictures saved' -- --camera-dir "$work/odd" pull "$work/odd-pulled"
  [ "$(ls "$work/odd-pulled" | LC_ALL=C sort | tr '\n' ' ')" = "$(printf '%s ' _COM¹.jpg _LPT0.jpg _lpt³.x.jpg $'bell\xc2\x81\xc2\x8d2J.jpg')" ] \
    && ok "names: reserved ones under safe names" || bad "names: reserved ones under safe names" "$(ls "$work/odd-pulled")"
}
test:names-controls-spelled-out() {
  make_odd
  expect "names: controls spelled out" 0 '^ +[0-9]  bell\\x81\\x8D2J\.jpg$' '!'$'\xc2\x81' -- --camera-dir "$work/odd" list
}
test:names-controls-spelled-out-in-pull() {
  make_odd
  expect "names: controls spelled out in pull" 0 'bell\\x81\\x8D2J\.jpg' '!'$'\xc2\x8d' -- --camera-dir "$work/odd" pull "$work/odd-pulled" --force
}
test:names-controls-kept-in-json() {
  make_odd
  tool --camera-dir "$work/odd" list --json
  python3 -c "import json,sys; d=json.load(open(sys.argv[1],encoding='utf-8')); assert 'bell\x81\x8d2J.jpg' in [p['name'] for p in d['pictures']], d" \
    "$work/stdout" && ok "names: controls kept in JSON" || bad "names: controls kept in JSON" "$out"
}

# pull again and again: pictures and thumbnails are separate items.
test:pull-again() {
  local name want pattern args
  while IFS='|' read -r name want pattern args; do
    [ -n "$name" ] || continue
    eval "set -- $args"
    expect "pull: $name" "$want" "$pattern" -- "$@"
  done <<EOF
pictures only|0|^4 of 4 pictures saved|pull "$work/again"
then thumbnails|0|^Thumbnails: 4 saved, 0 skipped \(already there\), 0 failed\.|pull "$work/again" --thumbnails
which kept the pictures|0|^0 of 4 pictures saved .*4 skipped|pull "$work/again"
then nothing to do|0|Thumbnails: 0 saved, 4 skipped|pull "$work/again" --thumbnails
EOF
  [ "$(ls "$work/again" | grep -c '\.JPG$')" = 4 ] && [ "$(ls "$work/again" | grep -c '\.thumb\.bmp$')" = 4 ] \
    && ok "pull: four pictures, four thumbnails" || bad "pull: four pictures, four thumbnails" "$(ls "$work/again")"
  rm "$work/again/PICT0002.JPG"
  expect "pull: a picture whose thumbnail is there" 0 '^1 of 4 pictures saved .*3 skipped' \
    'Thumbnails: 0 saved, 4 skipped \(already there\), 0 failed\.' '!failed:' -- pull "$work/again" --thumbnails
}
# The first read of the camera library is the first picture's thumbnail.
test:pull-failed-thumbnail() {
  DIGITACAM_SIM_FAIL="6:1:-1017" expect "pull: a failed thumbnail keeps its picture" 1 \
    '^4 of 4 pictures saved' 'Thumbnails: 3 saved, 0 skipped \(already there\), 1 failed\.' \
    'PICT0001\.JPG: cannot read the thumbnail' -- pull "$work/thumbfail" --thumbnails
  [ -f "$work/thumbfail/PICT0001.JPG" ] && [ ! -e "$work/thumbfail/PICT0001.JPG.thumb.bmp" ] \
    && ok "pull: the picture without its thumbnail" || bad "pull: the picture without its thumbnail" "$(ls "$work/thumbfail")"
}

# Two pulls into one folder at once: what the other run completed is skipped,
# never a failure.
test:pull-twice-at-once() {
  local n run rc text identical=1 pids=()
  mkdir -p "$work/lib"
  for n in 1 2 3 4 5 6; do truncate -s 24M "$work/lib/p$n.jpg"; done
  for run in 1 2; do
    wine "$host" --camera-dir "$work/lib" pull "$work/both" >"$work/both$run.out" 2>&1 </dev/null &
    pids[$run]=$!
  done
  for run in 1 2; do
    wait "${pids[$run]}"; rc=$?
    text="$(cat "$work/both$run.out")"
    if [ "$rc" -eq 0 ] && grep -qE 'of 6 pictures saved' <<<"$text" && ! grep -q 'failed' <<<"$text"; then
      ok "pull twice at once: run $run"
    else
      bad "pull twice at once: run $run exit $rc" "$text"
    fi
  done
  for n in 1 2 3 4 5 6; do cmp -s "$work/lib/p$n.jpg" "$work/both/p$n.jpg" || identical=0; done
  [ $identical = 1 ] && ok "pull twice at once: every file whole" || bad "pull twice at once: every file whole" "$(ls -l "$work/both")"
  no_part_files "pull twice at once: no temporary left" "$work/both"
}

# The folder is read once, before the downloads: a name another program
# takes while the picture is on its way (here during a read held up for two
# seconds) is still never written over; the picture goes to the next free
# name instead.
test:name-taken-after-the-folder-was-read() {
  local pid pulled
  mkdir -p "$work/late"
  DIGITACAM_SIM_FAIL="6:1:hang=2000" wine "$host" pull "$work/late" >"$work/stdout" 2>"$work/stderr" </dev/null &
  pid=$!
  if await_temporary $pid "$work/late"; then echo theirs >"$work/late/PICT0001.JPG"; fi
  wait $pid; status=$?
  pulled="$(cat "$work/stdout" "$work/stderr")"
  tool get 1 "$work/first.jpg"
  [ "$(cat "$work/late/PICT0001.JPG")" = theirs ] && cmp -s "$work/first.jpg" "$work/late/PICT0001-2.JPG" \
    && grep -q '^4 of 4 pictures saved' <<<"$pulled" && ok "a name taken after the folder was read: kept" \
    || bad "a name taken after the folder was read: kept (exit $status)" "$pulled$(ls -l "$work/late")"
  no_part_files "a name taken after the folder was read: no temporary left" "$work/late"
}

# Names differ from a case-twin on Linux only: a file in place under the
# name in other letters is that name, for pull and get alike, and --force
# replaces it rather than adding a twin beside it.
test:case-twin-in-place() {
  local twins
  mkdir -p "$work/twins"
  echo theirs >"$work/twins/pict0001.jpg"
  tool get 1 "$work/first.jpg"
  expect "case twin: pull saves under the next name" 0 '^4 of 4 pictures saved' '\[1/4\] PICT0001-2\.JPG ' \
    -- pull "$work/twins"
  expect "case twin: get refuses the name" 1 'PICT0001\.JPG exists; use --force' -- get 1 "$work/twins/PICT0001.JPG"
  twins="$(ls "$work/twins" | grep -ic '^pict0001\.jpg$')"
  [ "$twins" = 1 ] && [ "$(cat "$work/twins/pict0001.jpg")" = theirs ] && cmp -s "$work/first.jpg" "$work/twins/PICT0001-2.JPG" \
    && ok "case twin: kept, not doubled" || bad "case twin: kept, not doubled" "$(ls -l "$work/twins")"
  expect "case twin: --force replaces it" 0 '^Picture 1 .* written to ' -- get 1 "$work/twins/PICT0001.JPG" --force
  twins="$(ls "$work/twins" | grep -i '^pict0001\.jpg$')"
  [ "$(wc -l <<<"$twins")" = 1 ] && cmp -s "$work/first.jpg" "$work/twins/$twins" \
    && ok "case twin: --force leaves one file" || bad "case twin: --force leaves one file" "$(ls -l "$work/twins")"
  no_part_files "case twin: no temporary left" "$work/twins"
}

# Ctrl+C: the download stops, its temporary goes, status 130, "interrupted".
test:ctrl-c-get() {
  local pid
  make_big
  wine "$host" --camera-dir "$work/big" get 2 "$work/got.jpg" >"$work/stdout" 2>"$work/stderr" </dev/null &
  pid=$!
  if await_temporary $pid "$work"; then kill -INT $pid; fi
  wait $pid; status=$?
  if [ $status -eq 130 ] && grep -q '^tessaly-host: interrupted$' "$work/stderr"; then ok "Ctrl+C: get"; else
    bad "Ctrl+C: get: exit $status" "$(cat "$work/stderr")"; fi
  [ ! -e "$work/got.jpg" ] || cmp -s "$work/got.jpg" "$work/big/b-large.jpg" && ok "Ctrl+C: get wrote nothing half" \
    || bad "Ctrl+C: get wrote nothing half" "$(ls -l "$work")"
  no_part_files "Ctrl+C: get left no temporary" "$work"
}

# A pull stopped in its second picture keeps the first; a second Ctrl+C
# during the clean-up changes nothing.
test:ctrl-c-pull() {
  local pid
  make_big
  wine "$host" --camera-dir "$work/big" pull "$work/stopped" >"$work/stdout" 2>"$work/stderr" </dev/null &
  pid=$!
  while kill -0 $pid 2>/dev/null && ! { [ -e "$work/stopped/a-small.jpg" ] && has_temporary "$work/stopped"; }; do
    sleep 0.05
  done
  kill -INT $pid; kill -INT $pid
  wait $pid; status=$?
  if [ $status -eq 130 ] && grep -q '^1 of 2 pictures saved .*1 not saved (interrupted)\.$' "$work/stdout" \
     && ! grep -q 'failed' "$work/stderr"; then ok "Ctrl+C: pull"; else
    bad "Ctrl+C: pull: exit $status" "$(cat "$work/stdout" "$work/stderr")"; fi
  cmp -s "$work/big/a-small.jpg" "$work/stopped/a-small.jpg" && [ ! -e "$work/stopped/b-large.jpg" ] \
    && ok "Ctrl+C: pull kept the saved picture" || bad "Ctrl+C: pull kept the saved picture" "$(ls -l "$work/stopped")"
  no_part_files "Ctrl+C: pull left no temporary" "$work/stopped"
}

# Over the serial link (11,520 bytes a second, a picture of 25 KB takes two
# seconds) Ctrl+C comes in the middle of a picture; the same pull again skips
# the pictures saved before and saves the rest whole.
test:serial-pull-resumed() {
  local pid n saved=0
  mkdir -p "$work/cam"
  for n in 1 2 3; do
    convert -seed $n -size 200x200 xc:gray +noise Random -quality 85 "$work/cam/p$n.jpg" 2>/dev/null
  done
  wine "$host" --camera-dir "$work/cam" --camera-link serial pull "$work/into" >"$work/stdout" 2>"$work/stderr" </dev/null &
  pid=$!
  while kill -0 $pid 2>/dev/null && ! { [ -e "$work/into/p1.jpg" ] && has_temporary "$work/into"; }; do
    sleep 0.05
  done
  kill -INT $pid
  wait $pid; status=$?
  for n in 1 2 3; do
    [ -e "$work/into/p$n.jpg" ] || continue
    cmp -s "$work/cam/p$n.jpg" "$work/into/p$n.jpg" && saved=$((saved + 1)) || saved=-9
  done
  if [ $status -eq 130 ] && [ $saved -ge 1 ] && [ $saved -lt 3 ] && grep -q 'not saved (interrupted)\.$' "$work/stdout"; then
    ok "serial pull: stopped in a picture, $saved saved whole"
  else
    bad "serial pull: stopped: exit $status, $saved saved" "$(cat "$work/stdout" "$work/stderr"; ls -l "$work/into")"
  fi
  no_part_files "serial pull: stopped, no temporary left" "$work/into"
  expect "serial pull: resumed" 0 "^$((3 - saved)) of 3 pictures saved .*, $saved skipped \(already there\)\.\$" \
    '!failed' -- --camera-dir "$work/cam" --camera-link serial pull "$work/into"
  for n in 1 2 3; do cmp -s "$work/cam/p$n.jpg" "$work/into/p$n.jpg" || saved=-9; done
  [ $saved -ge 0 ] && ok "serial pull: resumed, every picture whole" || bad "serial pull: resumed, every picture whole" "$(ls -l "$work/into")"
  no_part_files "serial pull: resumed, no temporary left" "$work/into"
}

# A dated folder on another volume (a mount inside the destination): the
# rename from the run's folder of temporaries cannot cross it, so each file
# is written again beside its name and renamed there, whole.
test:temporaries-across-a-mount() {
  local n whole=1
  checks_cleanup=unmount_all
  if ! { mkdir -p "$work/across/sub" && mount -t tmpfs -o size=4m tmpfs "$work/across/sub" 2>/dev/null; }; then
    echo "skip temporaries across a mount: cannot mount a tmpfs here (needs root)"
    return
  fi
  mounts+=("$work/across/sub")
  mkdir -p "$work/cam"
  for n in 1 2; do convert -seed $n -size 64x64 xc:gray +noise Random "$work/cam/p$n.jpg" 2>/dev/null; done
  expect "across a mount: saved" 0 '^2 of 2 pictures saved' '!failed' -- --camera-dir "$work/cam" pull "$work/across" --name 'sub/%n%e'
  for n in 1 2; do cmp -s "$work/cam/p$n.jpg" "$work/across/sub/p$n.jpg" || whole=0; done
  [ $whole = 1 ] && ok "across a mount: every file whole" || bad "across a mount: every file whole" "$(ls -lR "$work/across")"
  no_part_files "across a mount: no temporary left" "$work/across"
}

# A full disk and a read-only one: small file systems of their own.
test:full-disk() {
  local name args
  checks_cleanup=unmount_all
  if ! { mkdir -p "$work/full" && mount -t tmpfs -o size=20m tmpfs "$work/full" 2>/dev/null; }; then
    echo "skip full disk: cannot mount a tmpfs here (needs root)"
    return
  fi
  mounts+=("$work/full")
  mkdir -p "$work/fill"
  convert -size 32x32 xc:green "$work/fill/a-small.jpg" 2>/dev/null
  for name in c-small d-small; do cp "$work/fill/a-small.jpg" "$work/fill/$name.jpg"; done
  truncate -s 30M "$work/fill/b-large.jpg"
  # Too little space: said before any picture is read, with the figures.
  while IFS='|' read -r name args; do
    [ -n "$name" ] || continue
    eval "set -- $args"
    rm -f "$work/calls.log"
    DIGITACAM_SIM_LOG="$work/calls.log" expect "full disk: $name refused up front" 1 \
      "not enough free space in .*full.*: the pictures to download take 31,45[0-9,]+ bytes, and [0-9,]+ are free; --no-space-check tries anyway" \
      -- --camera-dir "$work/fill" "$@"
    grep -q '^ReadPictureData' "$work/calls.log" && bad "full disk: $name read a picture" "$(cat "$work/calls.log")"
  done <<EOF2
get|get 2 "$work/full/big.jpg"
pull|pull "$work/full/p"
EOF2
  expect "full disk: get tried anyway" 1 "cannot write $work.full.big\.jpg: the disk is full" '!Success' \
    -- --camera-dir "$work/fill" get 2 "$work/full/big.jpg" --no-space-check
  # Tried anyway: the pull stops at the full disk, reading nothing more.
  expect "full disk: pull stops" 1 \
    '^1 of 4 pictures saved .*1 failed; stopped, since the disk is full \(.*b-large\.jpg\): 2 pictures not tried\.$' \
    'b-large\.jpg: cannot write .*: the disk is full' '!b-large\.jpg .*done' '!\[3/4\]' \
    -- --camera-dir "$work/fill" pull "$work/full/p" --no-space-check
  cmp -s "$work/fill/a-small.jpg" "$work/full/p/a-small.jpg" \
    && [ -z "$(find "$work/full" -name '~tessaly-*' -o -name 'b-large*' -o -name 'big*' -o -name 'c-*')" ] \
    && ok "full disk: nothing half-written" || bad "full disk: nothing half-written" "$(ls -lR "$work/full")"
}
test:read-only-folder() {
  checks_cleanup=unmount_all
  if ! { mkdir -p "$work/ro" && mount -t tmpfs -o ro,size=1m tmpfs "$work/ro" 2>/dev/null; }; then
    echo "skip read-only folder: cannot mount a tmpfs here (needs root)"
    return
  fi
  mounts+=("$work/ro")
  expect "read-only folder" 1 "cannot write $work.ro.x\.jpg: access denied" '!(bytes|iB) in [0-9.]+ s' -- get 1 "$work/ro/x.jpg"
  expect "read-only folder: pull stops at once" 1 \
    '^0 of 4 pictures saved .*1 failed; stopped, since access denied .*: 3 pictures not tried\.$' '!\[2/4\]' \
    -- pull "$work/ro"
}

# The camera library: beside the module, named with --library-dir, or missing.
# Run from a folder without one: Windows takes the current folder out of the
# search when the tool asks it to, Wine does not. These checks hold the
# registry's lock: one sets the camera software's folder for a moment, and
# a copy of the tool with no library beside it reads that folder.
make_package() {
  mkdir -p "$work/package" "$work/lib" "$work/empty"
  cp "$bin/tessaly-host.exe" "$bin/Tessaly.tpx" "$work/package/"
  cp "$bin/DIGITACAM.dll" "$work/lib/"
  cd "$work/empty"
}
test:library-found() {
  local name want pattern args
  make_package
  while IFS='|' read -r name want pattern args; do
    [ -n "$name" ] || continue
    eval "set -- $args"
    host="$work/package/tessaly-host.exe" expect "library: $name" "$want" "$pattern" -- "$@"
  done <<EOF
missing|1|Tessaly\.tpx: it needs DIGITACAM\.dll, the camera library, which is not beside it .*--library-dir DIR|list
named|0|^    4  PICT0004\.JPG$|--library-dir "$work/lib" list
named, and shown|0|^Camera library  .*lib.DIGITACAM\.dll$|--library-dir "$work/lib" info
named folder without it|1|there is no DIGITACAM\.dll in .*empty|--library-dir "$work/empty" list
EOF
}
# A camera library that is there but needs a DLL that is not: the message
# names that one (the simulator's import of gdiplus.dll renamed in a copy).
test:library-dependency-missing() {
  make_package
  mkdir -p "$work/broken"
  cp "$bin/tessaly-host.exe" "$bin/Tessaly.tpx" "$work/broken/"
  LC_ALL=C sed 's/gdiplus\.dll/gdipluz.dll/g' "$bin/DIGITACAM.dll" >"$work/broken/DIGITACAM.dll"
  host="$work/broken/tessaly-host.exe" expect "library: its own dependency missing" 1 \
    'Tessaly\.tpx: it needs DIGITACAM\.dll, which needs gdipluz\.dll, which is not beside it' '!no such file' -- list
}
test:library-named-wins() {
  make_package
  expect "library: the named one wins over the one beside" 0 "^Camera library  .*lib.DIGITACAM\.dll$" \
    -- --library-dir "$work/lib" info
}
test:library-beside-the-module() {
  make_package
  expect "library: beside the module" 0 "^Camera library  .*bin.DIGITACAM\.dll$" -- info
}
# The camera software's folder, from the registry.
test:library-camera-software-folder() {
  local key='HKLM\Software\Wrenfield\PlugIns' had_key=0
  make_package
  cd "$bin"
  wine reg query "$key" >/dev/null 2>&1 </dev/null && had_key=1
  wine reg add "$key" /v PIFolder /d "$(winepath -w "$work/lib")" /f >/dev/null 2>&1 </dev/null
  host="$work/package/tessaly-host.exe" expect "library: the camera software's folder" 0 \
    "^Camera library  .*lib.DIGITACAM\.dll$" -- info
  if [ $had_key = 1 ]; then wine reg delete "$key" /v PIFolder /f >/dev/null 2>&1 </dev/null
  else wine reg delete "$key" /f >/dev/null 2>&1 </dev/null; fi
}

checks_main "$@"
