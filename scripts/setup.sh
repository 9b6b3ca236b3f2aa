#!/bin/sh
# scripts/setup.sh run | test | sanitize | tsan
#
# Installs the Debian packages the project needs (those still missing),
# configures and builds, then
#   run       starts the application from the bundle in the build tree,
#   test      runs the whole test suite with ctest,
#   sanitize  builds into build-asan with clang, AddressSanitizer and
#             UndefinedBehaviorSanitizer and runs the suite there,
#   tsan      builds into build-tsan with ThreadSanitizer and runs the
#             worker tests there.
set -eu
cd "$(dirname "$0")/.."

PACKAGES="build-essential cmake pkg-config clang libclang-rt-14-dev
    qt6-base-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n libgl-dev
    libudev-dev umockdev libumockdev-dev
    libxcb1-dev libxcb-keysyms1-dev libxcb-xkb-dev x11proto-dev
    xvfb xauth xdotool x11-utils openbox desktop-file-utils
    rsync e2fsprogs btrfs-progs xfsprogs util-linux mount fonts-dejavu-core fuse3 libfuse3-dev exfat-fuse exfatprogs ntfs-3g"

install_packages() {
    missing=""
    for package in $PACKAGES; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
            || missing="$missing $package"
    done
    [ -z "$missing" ] && return 0
    sudo=""
    [ "$(id -u)" = 0 ] || sudo=sudo
    echo "Installing:$missing"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends $missing
}

# CI (which sets CI=true) builds with warnings as errors.
werror=OFF
[ "${CI:-}" = true ] && werror=ON

build() {
    dir=$1
    shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVA_WERROR=$werror "$@"
    cmake --build "$dir" -j"$(nproc)"
}

mode=${1:-}
case "$mode" in
run)
    install_packages
    build build
    exec "build/Tolva Backup/AppRun"
    ;;
test)
    install_packages
    build build
    ctest --test-dir build --output-on-failure -j"$(nproc)"
    ;;
sanitize)
    install_packages
    # clang here and GCC in build/: CI builds with both compilers. CMake
    # keeps the compiler of an existing build tree, so one made with another
    # compiler goes first.
    if [ -e build-asan ] \
        && ! grep -qs '^CMAKE_CXX_COMPILER:FILEPATH=.*clang++$' build-asan/CMakeCache.txt; then
        rm -rf build-asan
    fi
    CC=clang CXX=clang++ build build-asan -DTOLVA_SANITIZE=ON
    ctest --test-dir build-asan --output-on-failure -j"$(nproc)"
    ;;
tsan)
    install_packages
    build build-tsan -DTOLVA_TSAN=ON
    ctest --test-dir build-tsan --output-on-failure -j"$(nproc)" -L workers
    ;;
*)
    echo "usage: $0 run | test | sanitize | tsan" >&2
    exit 2
    ;;
esac
