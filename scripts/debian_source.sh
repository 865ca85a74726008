# Sourced by the scripts that build a library for Windows from Debian's source of the one the
# Linux build links.

# quiet COMMAND...: runs it with its output kept in the log named by $log, shown only when it
# fails.
quiet() {
    "$@" >"$log" 2>&1 || { tail -n 60 "$log" >&2; return 1; }
}

# debian_source PACKAGE FOLDER: the source of the installed Debian package PACKAGE at its very
# version, Debian's patches applied, unpacked into FOLDER (made afresh); source_tree is set to the
# unpacked tree. The source comes through apt with a configuration of its own in debian-apt
# beside FOLDER: the system's sources, lists and caches stay as they are, and the hooks that
# refresh them after an update are not run.
debian_source() {
    local installed="$1" folder="$2" package version offered
    read -r package version < <(dpkg-query -W -f='${source:Package} ${source:Version}\n' \
        "$installed")
    local apt="${folder%/*}/debian-apt"
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d"
    local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    cat >"$apt/sources.list" <<EOF
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm main
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security main
EOF
    printf '#clear APT::Update::Post-Invoke-Success;\n#clear APT::Update::Post-Invoke;\n' \
        >"$apt/apt.conf"
    local apt_options=(
        -c "$apt/apt.conf"
        -o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
        -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache"
        # As root, apt downloads as _apt, who may not write into the build tree; it would fall
        # back to root anyway, with a warning.
        -o APT::Sandbox::User=root
    )
    apt-get "${apt_options[@]}" -qq update
    offered="$(apt-cache "${apt_options[@]}" showsrc "$package" | sed -n 's/^Version: //p')"
    if ! grep -qxF "$version" <<<"$offered"; then
        echo "${0##*/}: Debian's archive has no source of $package $version, the version of" \
            "the installed $installed; it has ${offered//$'\n'/ } (apt-get install" \
            "--only-upgrade $installed brings that package to its newest)" >&2
        return 1
    fi

    rm -rf "$folder"
    mkdir -p "$folder"
    (cd "$folder" && quiet apt-get "${apt_options[@]}" source --only-source "$package=$version")
    local upstream="${version#*:}"
    source_tree="$folder/$package-${upstream%-*}"
}

# toolchain_versions [PACKAGE...]: the versions of the MinGW-w64 compiler, its runtime and the
# given packages of its sysroot, which a library built for Windows is kept by along with its own.
toolchain_versions() {
    dpkg-query -W -f='${Package} ${Version}\n' g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev \
        binutils-mingw-w64-x86-64 "$@"
}
