#!/usr/bin/env bash
# Makes the certificates of the fake services: a test CA and a server certificate for
# 127.0.0.1 signed by it, plus the bad ones a client must refuse: an unknown CA, another host
# name, a validity period long past.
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
expired() { # name ca san: valid for one day in 2001
    # openssl x509 signs from now on only; openssl ca takes any period, given a throwaway database.
    key "$1.key"
    openssl req -new -key "$1.key" -subj "/CN=melvoran test" -out "$1.csr"
    mkdir -p "$1.db"
    : > "$1.db/index.txt"
    cat > "$1.cnf" <<EOF
[ca]
default_ca = past
[past]
database = $1.db/index.txt
new_certs_dir = $1.db
serial = $1.db/serial
default_md = sha256
policy = any
[any]
commonName = supplied
[leaf]
subjectAltName = $3
basicConstraints = CA:FALSE
extendedKeyUsage = serverAuth
EOF
    openssl ca -batch -config "$1.cnf" -cert "$2.pem" -keyfile "$2.key" -in "$1.csr" \
        -out "$1.pem" -startdate 20010101000000Z -enddate 20010102000000Z -extensions leaf \
        -notext -create_serial 2>/dev/null
    rm -rf "$1.csr" "$1.cnf" "$1.db"
}

ca ca "Melvoran test CA"
leaf server ca "IP:127.0.0.1,DNS:localhost"
leaf wrong_host ca "DNS:elsewhere.invalid"
ca rogue_ca "Unknown CA"
leaf rogue_server rogue_ca "IP:127.0.0.1,DNS:localhost"
expired expired ca "IP:127.0.0.1,DNS:localhost"
