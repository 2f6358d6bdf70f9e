#!/usr/bin/env bash
# Signs Windows binaries in place with Authenticode (osslsigncode):
#   TESSALY_SIGN_CERT=cert.pem TESSALY_SIGN_KEY=key.pem scripts/sign.sh FILE...
# The signing time is SOURCE_DATE_EPOCH, so that signing the same file with
# the same certificate gives the same bytes. Only with
# TESSALY_SIGN_TIMESTAMP_URL set is the signature time-stamped by that server
# (which makes it outlive the certificate, and differ from run to run).
# TESSALY_SIGN_PASS is the key's password, if it has one.
set -euo pipefail
: "${TESSALY_SIGN_CERT:?sign: TESSALY_SIGN_CERT (the code-signing certificate) is not set}"
: "${TESSALY_SIGN_KEY:?sign: TESSALY_SIGN_KEY (the private key of the certificate) is not set}"
: "${SOURCE_DATE_EPOCH:?sign: SOURCE_DATE_EPOCH (the signing time) is not set}"
for f in "$TESSALY_SIGN_CERT" "$TESSALY_SIGN_KEY"; do
  [ -r "$f" ] || { echo "sign: cannot read $f" >&2; exit 1; }
done
options=(-certs "$TESSALY_SIGN_CERT" -key "$TESSALY_SIGN_KEY" -h sha256 -n "Tessaly camera plug-in"
         -time "$SOURCE_DATE_EPOCH")
if [ -n "${TESSALY_SIGN_TIMESTAMP_URL:-}" ]; then options+=(-ts "$TESSALY_SIGN_TIMESTAMP_URL"); fi
# The password goes through a pipe, never on a command line, where every
# user of the machine could read it.
sign() {
  if [ -n "${TESSALY_SIGN_PASS:-}" ]; then
    osslsigncode sign "${options[@]}" -readpass <(printf '%s' "$TESSALY_SIGN_PASS") "$@"
  else
    osslsigncode sign "${options[@]}" "$@"
  fi
}
for file in "$@"; do
  rm -f "$file.signed"
  if ! sign -in "$file" -out "$file.signed" >"$file.signlog" 2>&1; then
    echo "sign: signing $file failed:" >&2
    cat "$file.signlog" >&2
    rm -f "$file.signed" "$file.signlog"
    exit 1
  fi
  rm -f "$file.signlog"
  mv "$file.signed" "$file"
  echo "signed $file" >&2
done
