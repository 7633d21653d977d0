#!/usr/bin/env bash
# Makes the tests' own certificate authority and two server certificates for
# 127.0.0.1: one signed by that authority, and one signed by a second authority that
# no client trusts.
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
[ -f done ] && exit 0

make_ca() {  # name
  openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=Corvane test $1" \
    -keyout "$1.key" -out "$1.pem" 2>/dev/null
}
make_server() {  # name ca
  openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" \
    -keyout "$1.key" -out "$1.csr" 2>/dev/null
  printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n' > "$1.ext"
  openssl x509 -req -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" -CAcreateserial \
    -days 3650 -extfile "$1.ext" -out "$1.pem" 2>/dev/null
  rm -f "$1.csr" "$1.ext"
}

make_ca ca
make_server server ca
make_ca rogue-ca
make_server rogue-server rogue-ca
touch done
