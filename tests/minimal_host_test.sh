#!/usr/bin/env bash
# The sample C host against the simulated camera: a download that completes
# (its bytes checked against the host tool's), one its progress function
# stops, and the plug-in's messages for failures on the way. Named checks
# (--list).
set -u
. "$(dirname "$0")/support/shell_checks.sh"
sample="$1" host="$2"
shift 2

# run NAME EXPECTED_STATUS ARGS...: runs the sample; then `has` and `lacks`
# look for lines in what it printed (stdout and stderr come out separately,
# so no pattern spans the two).
name="" out="" outcome=0
run() {
  name="$1"; local want="$2"; shift 2
  local status
  out=$("$WINE_RUN" "$sample" "$@" 2>&1); status=$?
  out=$(tr -d '\r' <<<"$out")
  outcome=0
  [ "$status" -eq "$want" ] || { bad "$name: exit $status, wanted $want" "$out"; outcome=1; }
}
has() { [ $outcome -eq 0 ] && ! grep -qE -- "$1" <<<"$out" && { bad "$name: no /$1/ in:" "$out"; outcome=1; }; true; }
lacks() { [ $outcome -eq 0 ] && grep -qE -- "$1" <<<"$out" && { bad "$name: /$1/ in:" "$out"; outcome=1; }; true; }
done_() { [ $outcome -eq 0 ] && ok "$name"; true; }
tool_gets() { "$WINE_RUN" "$host" get "$@" >/dev/null 2>&1; }

test:completed() {
  run completed 0 2 "$work/sample.jpg"
  has '^Picture 2: PICT0002\.JPG, [0-9]+ bytes, with thumbnail$'
  has '^Downloading: [0-9]+% [0-9]+% [0-9]+% 100%$'
  has '^Downloaded picture 2 \(PICT0002\.JPG\): [0-9]+ bytes\.$'
  has "^Written to $work/sample\.jpg\.$"
  done_
  tool_gets 2 "$work/tool.jpg"
  cmp -s "$work/sample.jpg" "$work/tool.jpg" && ok completed-bytes-as-the-host-tool-gets-them \
    || bad completed-bytes-as-the-host-tool-gets-them "$(ls -l "$work")"
}

# Four progress reports a picture on the simulated camera: the one past 50
# is the last.
test:stopped() {
  run stopped 1 --stop-after 50 3 "$work/stopped.jpg"
  has '^Downloading: [0-9]+% 5[0-9]% [0-9]+%$'
  has '^Download stopped at 7[0-9]%, as asked\.$'
  has 'DCP_GetFile returned -3: An internal error occurred\.$'
  lacks '100%|^Downloaded|^Written'
  done_
  [ ! -e "$work/stopped.jpg" ] && [ ! -e "$work/stopped.jpg.part" ] && ok stopped-leaves-no-file \
    || bad stopped-leaves-no-file "$(ls -l "$work")"
}
test:stopped-at-the-first-report() {
  run stopped-at-the-first-report 1 --stop-after 0 1
  has '^Downloading: [0-9]+%$'
  has '^Download stopped at [0-9]+%, as asked\.$'
  done_
}

test:thumbnail-code() {
  export DIGITACAM_SIM_FAIL="6:1:-1013"   # the thumbnail read fails with a library code
  run thumbnail-code 0 1
  has 'DCP_GetFileInfo returned -1013: The specified image is corrupt and/or cannot be processed\.$'
  has '^Picture 1: PICT0001\.JPG, [0-9]+ bytes, without thumbnail$'
  has '^Downloaded picture 1 '
  done_
}
test:listing-fails() {
  export DIGITACAM_SIM_FAIL="30:1:-1018"  # the listing fails
  run listing-fails 1 1
  has 'DCP_GetDirInfo returned -3: An internal error occurred\.$'
  done_
}
test:no-camera() {
  export DIGITACAM_SIM_FAIL="1:1:-1014"   # no camera found
  run no-camera 1 1
  has 'DCP_Connect returned -3: An internal error occurred\.$'
  done_
}

test:no-such-picture() {
  run no-such-picture 1 9
  has 'there is no picture 9$'
  lacks '^Downloading'
  done_
}
test:keeps-an-existing-file() {
  tool_gets 1 "$work/tool.jpg"
  cp "$work/tool.jpg" "$work/sample.jpg"
  run keeps-an-existing-file 1 1 "$work/sample.jpg"
  has 'sample\.jpg exists; it is not replaced$'
  done_
  cmp -s "$work/sample.jpg" "$work/tool.jpg" && ok existing-file-untouched || bad existing-file-untouched
}
test:usage() {
  run usage 2 --stop-after 101 1
  has '^Usage: minimal_host'
  done_
}

checks_main "$@"
