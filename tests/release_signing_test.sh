#!/usr/bin/env bash
# Signing the release: with a throwaway self-signed code-signing certificate,
# scripts/release.sh signs both binaries of the package; the signatures verify
# against that certificate, a changed byte breaks them, and signing the same
# build again gives the same package (the signing time is fixed).
#   release_signing_test.sh RELEASE_BUILD_DIR
# The release build must have been made already (the release_build test).
set -u
build="$1"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
. "$here/support/shell_checks.sh"
checks_work_folder "$(pwd)/release_signing_work.$$"

# Made just before the signing time (now), so that time falls inside its validity.
out=$(openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 3 -subj "/CN=Tessaly test signer" \
        -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=digitalSignature" \
        -keyout "$work/key.pem" -out "$work/cert.pem" 2>&1) || { echo "FAIL openssl: $out"; exit 1; }
export TESSALY_SIGN_CERT="$work/cert.pem" TESSALY_SIGN_KEY="$work/key.pem"
export SOURCE_DATE_EPOCH=$(( $(date +%s) ))
unset TESSALY_SIGN_TIMESTAMP_URL TESSALY_SIGN_PASS

for round in 1 2; do
  out=$(RELEASE_BUILD_DIR="$build" DIST_DIR="$work/dist$round" "$root/scripts/release.sh" 2>&1) ||
    { echo "FAIL release.sh with a certificate:"; echo "$out"; exit 1; }
done
zip=$(ls "$work"/dist1/*.zip)
name=$(basename "$zip" .zip)
cmp -s "$zip" "$work/dist2/$name.zip" && ok "signing twice gives the same package" ||
  bad "two signed packages of one build differ"

unzip -q "$zip" -d "$work/unpacked"
for f in Tessaly.tpx tessaly-host.exe tessaly-import.exe; do
  file="$work/unpacked/$name/$f"
  out=$(osslsigncode verify -CAfile "$work/cert.pem" -in "$file" 2>&1)
  if [ $? -eq 0 ] && grep -q "Tessaly test signer" <<<"$out"; then ok "$f signature verifies"; else bad "$f does not verify:" "$out"; fi
  # One byte of code changed: the signature no longer matches the file.
  cp "$file" "$work/changed"
  printf '\x90' | dd of="$work/changed" bs=1 seek=1200 conv=notrunc status=none
  if osslsigncode verify -CAfile "$work/cert.pem" -in "$work/changed" >/dev/null 2>&1; then
    bad "$f with a changed byte still verifies"
  else
    ok "$f with a changed byte fails verification"
  fi
done
python3 "$here/module_tables.py" --stripped "$work/unpacked/$name/Tessaly.tpx" >/dev/null &&
  ok "the signed module still passes its table checks" || bad "the signed module fails its table checks"

# A key under a password: signed with the right one, refused with a wrong
# one (the file left as it was), and the password on no command line, where
# any user of the machine could read it.
openssl pkey -in "$work/key.pem" -aes256 -passout pass:"protected key 42" -out "$work/key-protected.pem"
mkdir -p "$work/bin"
real_osslsigncode="$(command -v osslsigncode)"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s"\nexec "%s" "$@"\n' "$work/arguments" "$real_osslsigncode" >"$work/bin/osslsigncode"
chmod +x "$work/bin/osslsigncode"
unsigned="$work/unsigned-protected.tpx"
cp "$build/bin/Tessaly.tpx" "$unsigned"
cp "$unsigned" "$work/protected.tpx"
if PATH="$work/bin:$PATH" TESSALY_SIGN_KEY="$work/key-protected.pem" TESSALY_SIGN_PASS="protected key 42" \
     "$root/scripts/sign.sh" "$work/protected.tpx" 2>"$work/sign.log" &&
   osslsigncode verify -CAfile "$work/cert.pem" -in "$work/protected.tpx" >/dev/null 2>&1; then
  ok "a protected key signs with its password"
else
  bad "signing with a protected key:" "$(cat "$work/sign.log")"
fi
cp "$unsigned" "$work/protected.tpx"
if PATH="$work/bin:$PATH" TESSALY_SIGN_KEY="$work/key-protected.pem" TESSALY_SIGN_PASS="wrong password" \
     "$root/scripts/sign.sh" "$work/protected.tpx" 2>/dev/null; then
  bad "a wrong password signed"
elif cmp -s "$unsigned" "$work/protected.tpx"; then
  ok "a wrong password fails and leaves the file as it was"
else
  bad "a wrong password changed the file"
fi
if [ -s "$work/arguments" ] && ! grep -q "password\|key 42" "$work/arguments"; then
  ok "the password is on no command line"
else
  bad "osslsigncode's arguments:" "$(cat "$work/arguments" 2>/dev/null)"
fi

# Without a certificate nothing is signed, and the script says so.
out=$(env -u TESSALY_SIGN_CERT -u TESSALY_SIGN_KEY RELEASE_BUILD_DIR="$build" DIST_DIR="$work/dist3" \
      "$root/scripts/release.sh" 2>&1)
unzip -q -o "$work/dist3/$name.zip" -d "$work/unsigned"
if grep -q "not signed" <<<"$out" && ! osslsigncode verify -CAfile "$work/cert.pem" \
     -in "$work/unsigned/$name/Tessaly.tpx" >/dev/null 2>&1; then
  ok "without a certificate the package is unsigned, and release.sh says so"
else
  bad "unsigned release:" "$out"
fi
exit $fail
