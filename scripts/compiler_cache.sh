# Sourced by the scripts that configure a build tree: compiler_cache holds the CMake settings that
# put ccache before the compilers, with its cache in the machine's (machine_cache.sh) unless
# CCACHE_DIR names another, so that a later build of the same code, in any tree of any clone on
# the machine, takes the objects made before. ccache keys an object on the compiler, its options
# and the preprocessed source: a change in any file a source includes compiles it anew.
source "$(dirname "${BASH_SOURCE[0]}")/install_missing.sh"
source "$(dirname "${BASH_SOURCE[0]}")/machine_cache.sh"

install_missing ccache
compiler_cache=()
if command -v ccache >/dev/null; then
    export CCACHE_DIR="${CCACHE_DIR:-$machine_cache/ccache}"
    # The clone's absolute paths hashed as relative ones, so that another clone's objects serve.
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(realpath "$(dirname "${BASH_SOURCE[0]}")/..")}"
    compiler_cache=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
