# Sourced by the scripts: install_missing PACKAGE... installs those Debian packages that are not
# installed yet, updating the package lists first, and does nothing when all are there.
source "$(dirname "${BASH_SOURCE[0]}")/as_root.sh"

install_missing() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if ((${#missing[@]})); then
        as_root apt-get update -qq
        as_root env DEBIAN_FRONTEND=noninteractive \
            apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}
