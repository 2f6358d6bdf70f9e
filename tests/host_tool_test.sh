#!/usr/bin/env bash
# The host tool as a user meets it, against the simulated camera: output,
# files written, messages and exit statuses.
set -u
host="$1"
work="host_tool_work.$$"
rm -rf "$work"; mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
run() { "$WINE_RUN" "$host" "$@" 2>&1 | tr -d '\r'; return "${PIPESTATUS[0]}"; }
fail=0
ok() { echo "ok   $1"; }
bad() { echo "FAIL $1"; shift; printf '%s\n' "$@"; fail=1; }
check() {  # check NAME EXPECTED_STATUS PATTERN -- ARGS...
  local name="$1" want="$2" pattern="$3"; shift 4
  local out status
  out=$(run "$@"); status=$?
  if [ "$status" -ne "$want" ]; then bad "$name: exit $status, wanted $want" "$out"; return; fi
  if ! grep -qE -- "$pattern" <<<"$out"; then bad "$name: no /$pattern/ in:" "$out"; return; fi
  ok "$name"
}

# The frame.
check info 0 'name +"Digita Supported Camera"' -- info
check info-before 0 'Before DCP_Init:' -- info
check info-model 0 'model 0 +id 0, name "Digita Supported Camera", flags 7' -- info
check error-lost 0 '^-1014: The connection with the camera was lost\.$' -- error -1014
check error-internal 0 '^0: An internal error occurred\.$' -- error 0
check error-not-a-number 2 "is not a status code" -- error abc
check error-missing 2 "error takes one status code" -- error
check unknown-command 2 "unknown command 'frobnicate'" -- frobnicate
check unknown-option 2 "unknown option '--bogus'" -- --bogus info
check help 0 'Usage: tessaly-host' -- --help
check command-help 0 'Usage: tessaly-host get N FILE' -- get --help
check not-the-plugin 1 'DIGITACAM.dll is not a Tessaly plug-in: it lacks DCP_Connect, DCP_DeleteFile' -- --module DIGITACAM.dll error 0
check no-module 1 'cannot load .*there is no such file' -- --module 'C:\\nowhere\\Tessaly.tpx' info

# Pictures on the sample camera.
check list 0 '^    4  PICT0004\.JPG$' -- list
check picture-info 0 'time +2001-05-14 09:30:00' -- info 1
check picture-index-0 1 'there is no picture 0: the camera holds pictures 1 to 4' -- info 0
check picture-index-5 1 'there is no picture 5' -- get 5 "$work/x.jpg"
check picture-index-text 2 "'one' is not a picture index" -- delete one
check thumbnail 0 'Thumbnail written to' -- info 2 --thumbnail "$work/thumb.bmp"
[ "$(head -c 2 "$work/thumb.bmp")" = "BM" ] && ok thumbnail-is-bmp || bad "thumbnail-is-bmp"

size=$(run info 3 | sed -n 's/^  size *\([0-9]*\) bytes$/\1/p')
check get 0 "written to $work/p3.jpg: $size bytes" -- get 3 "$work/p3.jpg"
[ "$(stat -c %s "$work/p3.jpg")" = "$size" ] && [ "$(head -c 2 "$work/p3.jpg" | od -An -tx1 | tr -d ' ')" = "ffd8" ] \
  && ok get-wrote-the-jpeg || bad get-wrote-the-jpeg "size $(stat -c %s "$work/p3.jpg"), wanted $size"
check get-keeps-existing 1 'exists; use --force' -- get 3 "$work/p3.jpg"
check get-force 0 'written to' -- get 3 "$work/p3.jpg" --force
check capture 0 'Took picture 5:' -- capture
check capture-two 0 'Took picture 6:' -- capture 2
check delete 0 'Deleted picture 1 \(PICT0001\.JPG\)' -- delete 1

# pull: everything, once; existing files kept; a failing picture reported
# and the rest saved, with no partial file left behind.
check pull 0 '4 of 4 pictures saved' -- pull "$work/pulled" --thumbnails
[ "$(ls "$work/pulled" | grep -c '\.JPG$')" = 4 ] && [ "$(ls "$work/pulled" | grep -c '\.thumb\.bmp$')" = 4 ] \
  && ok pull-files || bad pull-files "$(ls "$work/pulled")"
check pull-again-skips 0 '0 of 4 pictures saved .*4 skipped' -- pull "$work/pulled"
check pull-force 0 '4 of 4 pictures saved' -- pull "$work/pulled" --force
export DIGITACAM_SIM_FAIL="6:2:-1014"   # the second picture read loses the camera
check pull-one-fails 1 'PICT0002\.JPG: cannot download the picture: An internal error occurred\.' -- pull "$work/failing"
check pull-one-fails-summary 1 '3 of 4 pictures saved .*1 failed' -- pull "$work/failing2"
unset DIGITACAM_SIM_FAIL
[ "$(ls "$work/failing" | tr '\n' ' ')" = "PICT0001.JPG PICT0003.JPG PICT0004.JPG " ] \
  && ok pull-leaves-no-partial-file || bad pull-leaves-no-partial-file "$(ls "$work/failing")"
check pull-into-a-file 1 'is a file, not a folder' -- pull "$work/p3.jpg"
export DIGITACAM_SIM_FAIL="1:1:-1014"
check list-no-camera 1 'cannot connect to the camera' -- list
unset DIGITACAM_SIM_FAIL

# The user's own pictures through --camera-dir.
mkdir -p "$work/mine"
convert -size 64x48 gradient:red-blue "$work/mine/beach.jpg" 2>/dev/null
convert -size 32x32 xc:green "$work/mine/Garden.png" 2>/dev/null
echo "not a picture" > "$work/mine/notes.txt"
check camera-dir-list 0 '^    2  Garden\.png$' -- --camera-dir "$work/mine" list
check camera-dir-pull 0 '2 of 2 pictures saved' -- --camera-dir "$work/mine" pull "$work/mine-pulled"
cmp -s "$work/mine/beach.jpg" "$work/mine-pulled/beach.jpg" && cmp -s "$work/mine/Garden.png" "$work/mine-pulled/Garden.png" \
  && ok camera-dir-byte-identical || bad camera-dir-byte-identical "$(ls -l "$work/mine-pulled")"
check camera-dir-missing 1 'cannot read the folder' -- --camera-dir "$work/nowhere" list
exit $fail
