#!/usr/bin/env bash
# The host tool as a user meets it, against the simulated camera: output,
# files written, messages and exit statuses. Named checks (--list); the
# sample camera starts with its four pictures in every run of the tool.
set -u
. "$(dirname "$0")/support/shell_checks.sh"
host="$1"
shift
checks_host_tool "$host"
stdout_of() { "$WINE_RUN" "$host" "$@" 2>/dev/null; }
# json_check NAME PYTHON-ASSERTIONS -- ARGS...: the document is d, read by a
# real JSON parser.
json_check() {
  local name="$1" code="$2"; shift 3
  local why
  if why=$(stdout_of "$@" | python3 -c "import json,sys; d=json.load(sys.stdin); $code" 2>&1); then ok "$name"
  else bad "$name" "$why"; fi
}
files_in() { ls "$1" | tr '\n' ' '; }

# The frame.
test:info() { check info 0 'name +"Digita Supported Camera"' -- info; }
test:info-before() { check info-before 0 'Before DCP_Init:' -- info; }
test:info-model() { check info-model 0 'model 0 +id 0, name "Digita Supported Camera", flags 7' -- info; }
test:error-lost() { check error-lost 0 '^-1014: The connection with the camera was lost\.$' -- error -1014; }
test:error-internal() { check error-internal 0 '^0: An internal error occurred\.$' -- error 0; }
test:error-not-a-number() { check error-not-a-number 2 "is not a status code" -- error abc; }
test:error-missing() { check error-missing 2 "error takes one status code" -- error; }
test:unknown-command() { check unknown-command 2 "unknown command 'frobnicate'" -- frobnicate; }
test:unknown-option() { check unknown-option 2 "unknown option '--bogus'" -- --bogus info; }
test:help() { check help 0 'Usage: tessaly-host' -- --help; }
test:command-help() { check command-help 0 'Usage: tessaly-host get N FILE' -- get --help; }
test:not-the-plugin() {
  check not-the-plugin 1 'DIGITACAM.dll is not a Tessaly plug-in: it lacks DCP_Connect, DCP_DeleteFile' \
    -- --module DIGITACAM.dll error 0
}
test:no-module() { check no-module 1 'cannot load .*there is no such file' -- --module 'C:\\nowhere\\Tessaly.tpx' info; }

# Pictures on the sample camera.
test:list() { check list 0 '^    4  PICT0004\.JPG$' -- list; }
test:picture-info() { check picture-info 0 'time +2001-05-14 09:30:00' -- info 1; }
# The thumbnail line says what the camera gave when one was asked for; a
# thumbnail not read is not one the picture lacks.
test:picture-info-thumbnail-not-read() {
  check picture-info-thumbnail-not-read 0 'thumbnail +not read \(--thumbnail FILE reads it\)' -- info 2
}
test:picture-info-thumbnail-read() {
  check picture-info-thumbnail-read 0 'thumbnail +yes' -- info 2 --thumbnail "$work/thumb-read.bmp"
}
test:picture-index-0() { check picture-index-0 2 "'0' is not a picture index" -- info 0; }
test:picture-index-5() { check picture-index-5 1 'there is no picture 5' -- get 5 "$work/x.jpg"; }
test:picture-index-text() { check picture-index-text 2 "'one' is not a picture index" -- delete one; }
test:thumbnail() {
  check thumbnail 0 'Thumbnail written to' -- info 2 --thumbnail "$work/thumb.bmp"
  [ "$(head -c 2 "$work/thumb.bmp")" = "BM" ] && ok thumbnail-is-bmp || bad "thumbnail-is-bmp"
}

test:get() {
  local size
  size=$(run info 3 | sed -n 's/^  size *\([0-9]*\) bytes$/\1/p')
  check get 0 "written to $work/p3.jpg: $size bytes" -- get 3 "$work/p3.jpg"
  [ "$(stat -c %s "$work/p3.jpg")" = "$size" ] && [ "$(head -c 2 "$work/p3.jpg" | od -An -tx1 | tr -d ' ')" = "ffd8" ] \
    && ok get-wrote-the-jpeg || bad get-wrote-the-jpeg "size $(stat -c %s "$work/p3.jpg"), wanted $size"
  check get-keeps-existing 1 'exists; use --force' -- get 3 "$work/p3.jpg"
  check get-force 0 'written to' -- get 3 "$work/p3.jpg" --force
}
test:capture() { check capture 0 'Took picture 5:' -- capture; }
test:capture-two() { check capture-two 0 'Took picture 6:' -- capture 2; }
test:delete() { check delete 0 'Deleted picture 1 \(PICT0001\.JPG\)' -- delete 1; }

# pull: everything, once; existing files kept; a failing picture reported
# and the rest saved, with no partial file left behind.
test:pull() {
  check pull 0 '4 of 4 pictures saved' -- pull "$work/pulled" --thumbnails
  [ "$(ls "$work/pulled" | grep -c '\.JPG$')" = 4 ] && [ "$(ls "$work/pulled" | grep -c '\.thumb\.bmp$')" = 4 ] \
    && ok pull-files || bad pull-files "$(ls "$work/pulled")"
  check pull-again-skips 0 '0 of 4 pictures saved .*4 skipped' -- pull "$work/pulled"
  check pull-force 0 '4 of 4 pictures saved' -- pull "$work/pulled" --force
}
test:pull-one-fails() {
  export DIGITACAM_SIM_FAIL="6:2:-1014"   # the second picture read loses the camera
  check pull-one-fails 1 'PICT0002\.JPG: cannot download the picture: An internal error occurred\.' -- pull "$work/failing"
  check pull-one-fails-summary 1 '3 of 4 pictures saved .*1 failed' -- pull "$work/failing2"
  unset DIGITACAM_SIM_FAIL
  [ "$(files_in "$work/failing")" = "PICT0001.JPG PICT0003.JPG PICT0004.JPG " ] \
    && ok pull-leaves-no-partial-file || bad pull-leaves-no-partial-file "$(ls "$work/failing")"
}
test:pull-into-a-file() {
  echo "a file" >"$work/p3.jpg"
  check pull-into-a-file 1 'is a file, not a folder' -- pull "$work/p3.jpg"
}
test:list-no-camera() { DIGITACAM_SIM_FAIL="1:1:-1014" check list-no-camera 1 'cannot connect to the camera' -- list; }
# The simulator's call log into a file: a shell test can read which calls a
# command made. Lines are appended, so runs follow each other in it.
test:call-log-file() {
  DIGITACAM_SIM_LOG="$work/calls.log" check call-log-file 0 '^    4  PICT0004' -- list
  DIGITACAM_SIM_LOG="$work/calls.log" check call-log-file-again 0 'size +11810 bytes' -- info 2
  [ "$(grep -c '^ListPictures(' "$work/calls.log")" = 2 ] && grep -q '^GetPictureInfo([0-9]*, [0-9]*) -> 0$' "$work/calls.log" \
    && ! grep -q '^ReadPictureData' "$work/calls.log" && ok call-log-file-lines || bad call-log-file-lines "$(cat "$work/calls.log")"
}
test:call-log-file-unopened() {
  DIGITACAM_SIM_LOG="$work/nowhere/calls.log" \
    check call-log-file-unopened 2 'DIGITACAM_SIM_LOG=.*nowhere.calls\.log" cannot be opened' -- list
}

# The user's own pictures through --camera-dir.
test:camera-dir() {
  mkdir -p "$work/mine"
  convert -size 64x48 gradient:red-blue "$work/mine/beach.jpg" 2>/dev/null
  convert -size 32x32 xc:green "$work/mine/Garden.png" 2>/dev/null
  echo "not a picture" > "$work/mine/notes.txt"
  check camera-dir-list 0 '^    2  Garden\.png$' -- --camera-dir "$work/mine" list
  check camera-dir-pull 0 '2 of 2 pictures saved' -- --camera-dir "$work/mine" pull "$work/mine-pulled"
  cmp -s "$work/mine/beach.jpg" "$work/mine-pulled/beach.jpg" && cmp -s "$work/mine/Garden.png" "$work/mine-pulled/Garden.png" \
    && ok camera-dir-byte-identical || bad camera-dir-byte-identical "$(ls -l "$work/mine-pulled")"
}
test:camera-dir-missing() { check camera-dir-missing 1 'cannot read the folder' -- --camera-dir "$work/nowhere" list; }
# The command line: options before or after the command, "--", numbers that
# look like options, and help for every command.
test:options-before-or-after() {
  check options-after 0 'written to' -- get 3 "$work/after.jpg" --force
  check options-before 0 'written to' -- --force get 3 "$work/after.jpg"
}
test:options-equals() {
  check options-equals 0 '4 of 4 pictures saved' -- pull "$work/eq" --name=eq-%i%e
  [ -f "$work/eq/eq-1.JPG" ] && ok options-equals-file || bad options-equals-file "$(ls "$work/eq")"
}
test:options-end() { check options-end 0 '^-1014: The connection' -- error -- -1014; }
test:negative-operand() { check negative-operand 0 '^-3: ' -- error -3; }
test:negative-index() { check negative-index 2 "'-2' is not a picture index" -- delete -2; }
test:option-of-another-command() {
  check option-of-another-command 2 "unknown option '--long' for get \(it takes --force, --name, --no-space-check\)" \
    -- get 1 x --long
}
test:option-missing-value() { check option-missing-value 2 '--name needs PATTERN' -- pull "$work/x" --name; }
test:quiet-and-verbose() { check quiet-and-verbose 2 'exclude each other' -- -q -v list; }
# Every command the tool's help lists has help of its own. The names come
# from that list, the tool's own table, so a new command is held to it with
# no word here; a help whose list cannot be found fails.
test:help-every-command() {
  local commands command
  commands=$(run --help | sed -n '/^Commands:$/,/^$/s/^  \([a-z][a-z-]*\)\( .*\)\{0,1\}$/\1/p')
  grep -qx get <<<"$commands" && grep -qx dialog <<<"$commands" && ok help-lists-the-commands \
    || bad help-lists-the-commands "$(run --help)"
  for command in $commands; do
    check "help-$command" 0 "^Usage: tessaly-host $command" -- "$command" --help
  done
}
test:help-after-operands() { check help-after-operands 0 '^Usage: tessaly-host get' -- get 1 x.jpg -h; }

# Ranges and lists into a folder; an index past the end names the count.
test:get-range() {
  check get-range 0 '3 of 3 pictures saved' -- get 2-4 "$work/range"
  [ "$(files_in "$work/range")" = "PICT0002.JPG PICT0003.JPG PICT0004.JPG " ] && ok get-range-files \
    || bad get-range-files "$(ls "$work/range")"
}
test:get-list() {
  check get-list 0 '2 of 2 pictures saved' -- get 4,1 "$work/list"
  [ "$(files_in "$work/list")" = "PICT0001.JPG PICT0004.JPG " ] && ok get-list-files || bad get-list-files "$(ls "$work/list")"
  check get-one-range-into-folder 0 '1 of 1 picture saved' -- get 3-3 "$work/list"
}
test:get-range-past-end() {
  check get-range-past-end 1 'there is no picture 5: the camera holds pictures 1 to 4' -- get 3-6 "$work/past"
  [ ! -e "$work/past" ] && ok get-range-past-end-makes-no-folder || bad get-range-past-end-makes-no-folder "$(ls -la "$work/past")"
}
test:get-range-backwards() { check get-range-backwards 2 "runs backwards; write it '2-4'" -- get 4-2 "$work/x"; }
# Open ranges and "all"; a folder that is there takes the picture under its
# own name; "-" is standard output, in binary, the progress on stderr.
test:get-selections() {
  local name list files
  while IFS='|' read -r name list files; do
    check "get-$name" 0 "pictures saved" -- get "$list" "$work/sel-$name"
    [ "$(files_in "$work/sel-$name")" = "$files" ] && ok "get-$name-files" || bad "get-$name-files" "$(ls "$work/sel-$name")"
  done <<'CASES'
all|all|PICT0001.JPG PICT0002.JPG PICT0003.JPG PICT0004.JPG 
open-range|3-|PICT0003.JPG PICT0004.JPG 
open-range-and-one|3-,1|PICT0001.JPG PICT0003.JPG PICT0004.JPG 
CASES
}
test:get-open-range-past-end() {
  check get-open-range-past-end 1 'there is no picture 5: the camera holds pictures 1 to 4' -- get 5- "$work/sel-past"
  [ ! -e "$work/sel-past" ] && ok get-open-range-past-end-makes-no-folder || bad get-open-range-past-end-makes-no-folder
}
test:get-into-an-existing-folder() {
  mkdir -p "$work/existing"
  check get-into-an-existing-folder 0 '1 of 1 picture saved' -- get 2 "$work/existing"
  [ "$(ls "$work/existing")" = PICT0002.JPG ] && ok get-into-an-existing-folder-file \
    || bad get-into-an-existing-folder-file "$(ls "$work/existing")"
}
test:get-to-standard-output() {
  run get 3 "$work/p3.jpg" >/dev/null
  "$WINE_RUN" "$host" get 3 - >"$work/stdout.jpg" 2>"$work/stdout.err"
  cmp -s "$work/stdout.jpg" "$work/p3.jpg" && ok get-to-standard-output \
    || bad get-to-standard-output "$(ls -l "$work/stdout.jpg" "$work/p3.jpg")"
  grep -q 'done' "$work/stdout.err" && grep -q 'written to standard output: [0-9]* bytes' "$work/stdout.err" \
    && ok get-to-standard-output-progress-on-stderr || bad get-to-standard-output-progress-on-stderr "$(cat "$work/stdout.err")"
  [ ! -e ./- ] && [ ! -e "$work/-" ] && ok get-to-standard-output-writes-no-file || bad get-to-standard-output-writes-no-file
}
test:get-to-standard-output-one-picture() {
  check get-to-standard-output-one-picture 2 "'-' \(standard output\) takes one picture" -- get 2-3 -
}
test:delete-list() { check delete-list 0 'Deleted picture 2 \(PICT0002\.JPG\)' -- delete 2,4; }
test:delete-list-past-end() {
  check delete-list-past-end 1 'there is no picture 7: the camera holds pictures 1 to 4' -- delete 2,7
}
test:delete-open-range() { check delete-open-range 0 'Deleted picture 4 \(PICT0004\.JPG\)' -- delete 3-; }
test:delete-all() { check delete-all 0 'Deleted picture 1 \(PICT0001\.JPG\)' -- delete all; }

# Names from patterns: the camera's own clock (the tool runs away from UTC
# here), collisions numbered.
test:pattern() {
  check pattern 0 '4 of 4 pictures saved' -- pull "$work/named" --name '%Y%m%d-%H%M%S-%n%e'
  [ "$(ls "$work/named" | head -1)" = "20010514-093000-PICT0001.JPG" ] && ok pattern-camera-clock \
    || bad pattern-camera-clock "$(ls "$work/named")"
}
test:pattern-collisions() {
  check pattern-collisions 0 '4 of 4 pictures saved' -- pull "$work/day" --name 'day-%Y%m%d%e'
  [ "$(files_in "$work/day")" = "day-20010514-2.JPG day-20010514-3.JPG day-20010514-4.JPG day-20010514.JPG " ] \
    && ok pattern-collision-files || bad pattern-collision-files "$(ls "$work/day")"
  check pattern-again-skips 0 '0 of 4 pictures saved .*4 skipped' -- pull "$work/day" --name 'day-%Y%m%d%e'
}
test:pattern-unknown-code() { check pattern-unknown-code 2 "unknown code '%Q'" -- pull "$work/x" --name '%Q'; }

# Quiet and verbose.
test:quiet-pull-says-nothing() {
  local out
  out=$(run pull "$work/quiet" -q); [ $? -eq 0 ] && [ -z "$out" ] && [ "$(ls "$work/quiet" | wc -l)" = 4 ] \
    && ok quiet-pull-says-nothing || bad quiet-pull-says-nothing "$out"
}
test:verbose() { check verbose 0 'DCP_GetFile 3: [0-9]+ bytes' -- --verbose get 3 "$work/verbose.jpg"; }

# Attributes as what they are; list --long.
test:attributes() {
  check attributes 0 'attributes +0x00000280 0x000001e0 0x00000001 \(still image, 640 x 480 pixels\)' -- info 1
}
test:list-long() { check list-long 0 '^    2 +11810  2001-05-14 09:37:00 +640 x 480  PICT0002\.JPG$' -- list --long; }

# capture --download saves the new pictures.
test:capture-download() {
  check capture-download 0 '2 of 2 pictures saved' -- capture 2 --download "$work/taken" --name 'new-%i%e'
  [ "$(files_in "$work/taken")" = "new-5.JPG new-6.JPG " ] && ok capture-download-files \
    || bad capture-download-files "$(ls "$work/taken")"
}

# --json documents.
test:json-list() {
  json_check json-list "assert d['count']==4 and [p['name'] for p in d['pictures']]==['PICT0001.JPG','PICT0002.JPG','PICT0003.JPG','PICT0004.JPG']" -- list --json
}
test:json-list-long() {
  json_check json-list-long "p=d['pictures'][0]; assert (p['index'],p['size'],p['time'])==(1,12305,'2001-05-14T09:30:00'), p; assert p['attributes']=={'words':[640,480,1],'kind':'still image','width':640,'height':480}" -- list --long --json
}
test:json-info() {
  json_check json-info "assert d['afterInit']['name']=='Digita Supported Camera' and d['sameAddress'] is True" -- info --json
}
test:json-picture() {
  json_check json-picture "assert (d['index'],d['name'],d['thumbnail'])==(2,'PICT0002.JPG',True) and d['thumbnailBytes']>54" -- info 2 --json --thumbnail "$work/t2.bmp"
}
test:json-picture-thumbnail-not-read() {
  json_check json-picture-thumbnail-not-read "assert d['thumbnail'] is None and 'thumbnailBytes' not in d, d" -- info 2 --json
}
test:json-pull() {
  json_check json-pull "assert (d['count'],d['saved'],d['failed'],d['deleted'])==(4,4,0,0); assert [p['status'] for p in d['pictures']]==['saved']*4; assert d['pictures'][3]['file'].endswith('PICT0004.JPG')" -- pull "$work/json" --json
}
test:json-utf8-name() {
  mkdir -p "$work/mine-utf8"; convert -size 8x8 xc:red "$work/mine-utf8/Ålesund øya.jpg" 2>/dev/null
  json_check json-utf8-name "assert d['pictures'][0]['name']=='\u00c5lesund \u00f8ya.jpg', d" -- --camera-dir "$work/mine-utf8" list --json
}

# --delete-after: a picture whose file cannot be written stays on the camera;
# the others go once their files are complete.
test:delete-after-failing-write() {
  local out
  mkdir -p "$work/keep/PICT0002.JPG"   # a folder where the file must go
  json_check delete-after-failing-write "s=[(p['index'],p['status'],p['deleted']) for p in d['pictures']]; assert s==[(1,'saved',True),(2,'failed',False),(3,'saved',True),(4,'saved',True)], s; assert (d['deleted'],d['failed'])==(3,1)" -- pull "$work/keep" --delete-after --force --json
  check delete-after-exit 1 '3 of 4 pictures saved to .*3 deleted from the camera, 1 failed \(left on the camera\)' -- pull "$work/keep" --delete-after --force
  out=$(run --verbose pull "$work/keep" --delete-after --force)
  grep -q 'DCP_DeleteFile 2' <<<"$out" && bad delete-after-keeps-the-picture "$out" || ok delete-after-keeps-the-picture
  [ ! -e "$work/keep/PICT0002.JPG.part" ] && ok delete-after-no-partial-file || bad delete-after-no-partial-file
}
# A deletion the camera refuses leaves the saved file and says so.
test:delete-after-refused() {
  export DIGITACAM_SIM_FAIL="16:1:-1014"
  check delete-after-refused 1 'PICT0001\.JPG: saved, but cannot delete picture 1 from the camera: ' -- pull "$work/refused" --delete-after
  check delete-after-refused-summary 1 '4 of 4 pictures saved .*3 deleted from the camera, 1 kept on the camera' -- pull "$work/refused" --delete-after --force
  [ -f "$work/refused/PICT0001.JPG" ] && ok delete-after-refused-keeps-the-file || bad delete-after-refused-keeps-the-file
  unset DIGITACAM_SIM_FAIL
  check delete-after-skipped-stays 1 '0 of 4 pictures saved .*4 skipped \(already there; left on the camera\)' -- pull "$work/refused" --delete-after
}
# A record that cannot be read leaves its row of list --long, and the rest
# are listed.
test:list-long-one-unread() {
  export DIGITACAM_SIM_FAIL="18:2:-1014"
  check list-long-one-unread 1 'cannot read the information of picture 2 \(PICT0002\.JPG\)' -- list --long
  check list-long-the-rest 1 '^    3 +11646  2001-05-14 09:44:00' -- list --long
  json_check json-list-long-unread "assert [('error' in p) for p in d['pictures']]==[False,True,False,False] and d['pictures'][2]['size']==11646" -- list --long --json
}

checks_main "$@"
