#!/usr/bin/env bash
# The host tool's --camera-dir against folders made here with Unix tools, as
# a user's folder is: names Windows cannot hold, case twins, a link that
# leads back up, a picture too large for the process; and the simulator's
# environment set wrong. Named checks (--list).
set -u
. "$(dirname "$0")/support/shell_checks.sh"
host="$1"
shift
checks_host_tool "$host"

# Case twins and names with characters no Windows name holds, in a folder
# with a link back to itself: each served once, under a name of its own,
# and pulled byte for byte.
make_mine() {
  mine="$work/mine"
  mkdir -p "$mine/sub"
  local name
  for name in photo.jpg PHOTO.jpg 'what?.jpg' 'star*.png' 'sub/photo.jpg' notes.txt sub/readme.md; do
    printf 'bytes of %s' "$name" > "$mine/$name"
  done
  ln -s .. "$mine/sub/loop"
}
test:twins-listed() { make_mine; check twins-listed 0 '^    2  photo~2\.jpg$' -- --camera-dir "$mine" list; }
test:twins-noted() {
  make_mine
  check twins-noted 0 'note: photo\.jpg is served as photo~2\.jpg' -- --verbose --camera-dir "$mine" list
}
# The notes in one line, each with --verbose, none with -q.
test:notes-summed-up() {
  make_mine
  check notes-summed-up 0 '^tessaly-host: note: 2 files left out: 2 not pictures; 1 folder left out; 4 files served under another name; --verbose lists them$' \
    -- --camera-dir "$mine" list
}
test:not-a-picture-noted() {
  make_mine
  check not-a-picture-noted 0 'note: sub.readme\.md is left out: it is not an image file' -- --verbose --camera-dir "$mine" list
}
test:notes-none-when-quiet() {
  local out
  make_mine
  out=$(run -q --camera-dir "$mine" list); [ $? -eq 0 ] && ! grep -q 'note' <<<"$out" && [ "$(wc -l <<<"$out")" = 5 ] \
    && ok notes-none-when-quiet || bad notes-none-when-quiet "$out"
}
test:invalid-characters() { make_mine; check invalid-characters 0 '^    [0-9]  what_\.jpg$' -- --camera-dir "$mine" list; }
test:link-left-out() {
  make_mine
  check link-left-out 0 'note: the folder sub\\loop is left out: it is a link to a folder already served' \
    -- --verbose --camera-dir "$mine" list
}
test:pulled() {
  local same=0 pair
  make_mine
  check pulled 0 '^5 of 5 pictures saved' -- --camera-dir "$mine" pull "$work/pulled"
  for pair in 'PHOTO.jpg:PHOTO.jpg' 'photo.jpg:photo~2.jpg' 'what?.jpg:what_.jpg' 'star*.png:star_.png' \
              'sub/photo.jpg:photo~3.jpg'; do
    cmp -s "$mine/${pair%%:*}" "$work/pulled/${pair#*:}" || { bad "pulled-byte-identical ${pair}"; same=1; }
  done
  [ "$same" = 0 ] && ok pulled-byte-identical
}

# A picture larger than a 32-bit process can take fails alone: the others
# are saved.
make_big() {
  big="$work/big"
  mkdir -p "$big"
  truncate -s 3900M "$big/huge.jpg"
  printf 'small' > "$big/small.jpg"
}
test:too-large-get() {
  make_big
  check too-large-get 1 '4089446400 bytes' -- --camera-dir "$big" get 1 "$work/huge.jpg"
  [ ! -e "$work/huge.jpg" ] && ok too-large-leaves-nothing || bad too-large-leaves-nothing
}
test:too-large-pull() {
  make_big
  check too-large-pull 1 '1 of 2 pictures saved .*1 failed' -- --camera-dir "$big" pull "$work/big-pulled"
  cmp -s "$big/small.jpg" "$work/big-pulled/small.jpg" && ok too-large-others-saved || bad too-large-others-saved
}

# A DIGITACAM_SIM_FAIL that does not parse stops the tool before any camera
# call, saying what is wrong with it.
test:sim-fail-malformed() {
  local value pattern out status
  while IFS='|' read -r value pattern; do
    out=$(DIGITACAM_SIM_FAIL="$value" run list); status=$?
    if [ "$status" -eq 2 ] && grep -qE -- "$pattern" <<<"$out"; then ok "sim-fail '$value'"
    else bad "sim-fail '$value': exit $status" "$out"; fi
  done <<'CASES'
6:1|entry 1 \("6:1"\) is not ORDINAL:NTH:CODE
6:1:-1014,x|entry 2 \("x"\) is not ORDINAL:NTH:CODE
6:1:-1014:5|entry 1 .* is not ORDINAL:NTH:CODE
6:one:-1014|is not ORDINAL:NTH:CODE
6:1:99999999999|is not ORDINAL:NTH:CODE
7:1:-1014|7 is no operation's ordinal; they are 1 2 4 6 10
6:0:-1014|NTH counts calls from 1
6:1:-1014,|entry 2 \(""\) is not ORDINAL:NTH:CODE
CASES
}
test:sim-fail-blanks() {
  DIGITACAM_SIM_FAIL=' 1:1:-1014 , 6:1:-1010 ' \
    check sim-fail-blanks 1 'cannot connect to the camera' -- list
}

# A camera link: the pictures come whole at its pace, with the folder camera
# or the sample one; a link the simulator does not know is refused, on the
# command line as bad usage and in the environment as a setup error.
test:link-usb-pulled() {
  make_mine
  check link-usb-pulled 0 '^5 of 5 pictures saved' -- --camera-link usb --camera-dir "$mine" pull "$work/usb-pulled"
  cmp -s "$mine/PHOTO.jpg" "$work/usb-pulled/PHOTO.jpg" && ok link-usb-byte-identical || bad link-usb-byte-identical
}
test:link-serial-get() {
  make_mine
  check link-serial-get 0 'written to .*serial\.jpg: 18 bytes' -- --camera-link serial --camera-dir "$mine" get 1 "$work/serial.jpg"
}
test:link-sample-camera() { check link-sample-camera 0 '^ +1  PICT0001\.JPG$' -- --camera-link serial list; }
test:link-unknown() { check link-unknown 2 "--camera-link takes serial, usb or instant, not 'dialup'" -- --camera-link dialup list; }
test:link-in-help() { check link-in-help 0 'camera-link LINK' -- --help; }
test:link-environment() {
  make_mine
  DIGITACAM_SIM_LINK=USB check link-environment 0 '^5 of 5 pictures saved' -- --camera-dir "$mine" pull "$work/env-pulled"
}
test:link-environment-unknown() {
  DIGITACAM_SIM_LINK=dialup \
    check link-environment-unknown 2 'DIGITACAM_SIM_LINK="dialup" is not valid: the link is serial, usb or instant' -- list
}

checks_main "$@"
