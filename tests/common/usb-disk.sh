#!/bin/sh
# usb-disk.sh mount <dir> <MiB> <usbdiskfs> [flush ms] [MB/s] [power-cut]
# usb-disk.sh survivor <dir>
# usb-disk.sh unmount <dir>
#
# mount: a fresh ext4 (mkfs.ext4's defaults, with its journal) at <dir> on a
# loop device whose backing file is a usbdiskfs disk (tests/common/usbdiskfs.c)
# with that flush latency and throughput. <dir>.device then names the loop
# device (its udev sysname), <dir>.model/stats counts the disk's flushes and
# <dir>.model/control cuts its power. Where this cannot be done,
# <dir>.unavailable says why.
#
# survivor: after a power cut, the disk goes away and a copy of what it kept
# is checked (e2fsck -p, which replays the journal) and mounted read-only at
# <dir>.survivor; <dir>.fsck holds e2fsck's exit status.
#
# unmount: everything mount and survivor made goes.
set -u
action=$1 dir=$2
image="$dir.image" model="$dir.model" survivor="$dir.survivor"

# The loop device goes with the mount: its file system may still be
# writing back when the lazy unmount returns.
detach() {
    mountpoint -q "$1" && { umount "$1" 2>/dev/null || umount -l "$1"; }
    [ -f "$1.device" ] && losetup -d "/dev/$(cat "$1.device")" 2>/dev/null
    rm -f "$1.device"
}

stopModel() {
    [ -f "$model.pid" ] || return 0
    pid=$(cat "$model.pid")
    for _ in $(seq 50); do
        mountpoint -q "$model" || break
        fusermount3 -u "$model" 2>/dev/null && break
        sleep 0.1
    done
    mountpoint -q "$model" && fusermount3 -u -z "$model"
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    rm -f "$model.pid"
}

case "$action" in
mount)
    size=$3 program=$4
    shift 4
    "$0" unmount "$dir"
    fail() { echo "$1" > "$dir.unavailable"; echo "modelled USB disk unavailable: $1"; exit 0; }
    [ "$(id -u)" = 0 ] || fail "a loop device on a FUSE disk needs root"
    [ -e /dev/fuse ] || fail "no /dev/fuse"
    mkdir -p "$dir" "$model"
    truncate -s "${size}M" "$image" || fail "cannot create the image"
    "$program" "$model" "$image" "$@" > "$dir.log" 2>&1 &
    echo $! > "$model.pid"
    for _ in $(seq 100); do
        [ -e "$model/disk" ] && break
        sleep 0.05
    done
    [ -e "$model/disk" ] || fail "usbdiskfs did not start: $(cat "$dir.log")"
    device=$(losetup --find --show "$model/disk" 2>/dev/null) || fail "losetup failed"
    basename "$device" > "$dir.device"
    # The inode tables are cleared now rather than by the kernel in the
    # background, where that would weigh on whatever runs first.
    mkfs.ext4 -q -F -E lazy_itable_init=0 "$device" > /dev/null 2>&1 || fail "mkfs.ext4 failed"
    mount "$device" "$dir" > /dev/null 2>&1 || fail "mount failed"
    chmod 1777 "$dir"
    sync -f "$dir"
    echo "mounted $device on a modelled USB disk at $dir"
    ;;
survivor)
    detach "$dir"
    stopModel
    detach "$survivor"
    cp --sparse=always "$image" "$survivor.image"
    e2fsck -p "$survivor.image" > "$survivor.log" 2>&1
    echo $? > "$dir.fsck"
    mkdir -p "$survivor"
    device=$(losetup --find --show "$survivor.image") || exit 1
    basename "$device" > "$survivor.device"
    mount -o ro "$device" "$survivor" || exit 1
    ;;
unmount)
    detach "$survivor"
    detach "$dir"
    stopModel
    rm -rf "$image" "$survivor.image" "$dir.unavailable" "$dir.fsck" "$dir.log" "$survivor.log"
    rmdir "$model" "$survivor" 2>/dev/null
    ;;
esac
exit 0
