#!/usr/bin/env bash
# Makes the certificates of the fake services: a test CA and a server certificate for
# 127.0.0.1 signed by it, plus the bad ones a client must refuse.
set -euo pipefail
out="$1"
mkdir -p "$out"
cd "$out"

key() { openssl genrsa -out "$1" 2048 2>/dev/null; }
ca() { # name subject
    key "$1.key"
    openssl req -x509 -new -key "$1.key" -sha256 -days 3650 -subj "/CN=$2" -out "$1.pem"
}
leaf() { # name ca san
    key "$1.key"
    openssl req -new -key "$1.key" -subj "/CN=melvoran test" -out "$1.csr"
    printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$3" > "$1.ext"
    openssl x509 -req -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" -CAcreateserial -sha256 \
        -days 3650 -extfile "$1.ext" -out "$1.pem" 2>/dev/null
    rm -f "$1.csr" "$1.ext"
}

ca ca "Melvoran test CA"
leaf server ca "IP:127.0.0.1,DNS:localhost"
leaf wrong_host ca "DNS:elsewhere.invalid"
ca rogue_ca "Unknown CA"
leaf rogue_server rogue_ca "IP:127.0.0.1,DNS:localhost"
