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
for f in Tessaly.tpx tessaly-host.exe; do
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
