# Sourced by the scripts: what the builds make the same way in every clone, kept once per machine
# outside them, in machine_cache: MELVORAN_CACHE, or else melvoran/ in the user's cache folder.
machine_cache="$(realpath -m -- "${MELVORAN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/melvoran}")"

# cached_install NAME WANTED LINK: sets prefix to the machine's install of NAME made from WANTED
# (the text of its versions and settings, which names its folder), links LINK to it, and holds
# NAME's lock until the script ends, so that two runs on the machine make it once. Returns 0 when
# the install is there and whole: its built-from, written last, says WANTED.
cached_install() {
    local name="$1" wanted="$2" link="$3" key lock
    key="$(sha256sum <<<"$wanted" | head -c 16)"
    prefix="$machine_cache/windows/$name/$key"
    mkdir -p "${prefix%/*}"
    exec {lock}>"${prefix%/*}/lock"
    flock "$lock"
    # A tree of a clone made before the cache held the install itself.
    [[ -L "$link" ]] || rm -rf "$link"
    mkdir -p "${link%/*}"
    ln -sfn "$prefix" "$link"
    [[ -f "$prefix/built-from" && "$(<"$prefix/built-from")" == "$wanted" ]]
}

# build_into_cache NAME DEBIAN_PACKAGE: once cached_install found no install, builds the library
# alone from DEBIAN_PACKAGE's Debian source with CMake, the script's toolchain and settings, on
# every core (the first run of CI on a machine waits for it), into prefix. The source and its build
# lie beside the install until it is whole, and its built-from, WANTED, is written last, so that an
# install cut short is not taken for a finished one.
build_into_cache() {
    local name="$1" package="$2"
    install_missing cmake ninja-build dpkg-dev debian-archive-keyring
    work="$prefix.work"
    log="$work/$name.log"
    rm -rf "$prefix" "$work"
    mkdir -p "$work"
    debian_source "$package" "$work/src"
    quiet cmake -S "$source_tree" -B "$work/build" -G Ninja --toolchain "$toolchain" \
        -DCMAKE_INSTALL_PREFIX="$prefix" "${settings[@]}"
    quiet cmake --build "$work/build" -j"$(nproc)"
    quiet cmake --install "$work/build"
    echo "$wanted" >"$prefix/built-from"
    rm -rf "$work"
}
