#!/bin/sh
# loop-volume.sh mount <dir> <MiB> [ext4|bigalloc|ext3|exfat|ntfs|btrfs|xfs] | unmount <dir>
# Mounts a fresh ext4 (or ext4 with bigalloc's 64 KiB clusters; or ext3; or
# exFAT, through exfat-fuse: a file system without symbolic links; or NTFS,
# through ntfs-3g; or Btrfs, at least 109 MiB; or XFS, at least 300 MiB)
# image at <dir>; <dir>.device then names its loop
# device (the udev sysname, e.g. "loop3"). Where this cannot be done,
# <dir>.unavailable says why and the tests that need the volume skip.
set -u
action=$1 dir=$2
image="$dir.img"
case "$action" in
mount)
    size=$3 type=${4:-ext4}
    "$0" unmount "$dir" >/dev/null 2>&1
    rm -f "$dir.device" "$dir.unavailable"
    mkdir -p "$dir"
    fail() { echo "$1" > "$dir.unavailable"; echo "loop volume unavailable: $1"; exit 0; }
    [ "$(id -u)" = 0 ] || fail "mounting a loop image needs root"
    truncate -s "${size}M" "$image" || fail "cannot create the image"
    case "$type" in
    exfat) mkfs.exfat "$image" >/dev/null 2>&1 || fail "mkfs.exfat failed" ;;
    ntfs) mkntfs -Q -q -F "$image" >/dev/null 2>&1 || fail "mkntfs failed (package ntfs-3g)" ;;
    ext3) mkfs.ext3 -q -F -m 0 "$image" >/dev/null 2>&1 || fail "mkfs.ext3 failed" ;;
    bigalloc) mkfs.ext4 -q -F -m 0 -O bigalloc -C 65536 "$image" >/dev/null 2>&1 || fail "mkfs.ext4 failed" ;;
    btrfs) mkfs.btrfs -f "$image" >/dev/null 2>&1 || fail "mkfs.btrfs failed" ;;
    xfs) mkfs.xfs -f "$image" >/dev/null 2>&1 || fail "mkfs.xfs failed" ;;
    *) mkfs.ext4 -q -F -m 0 "$image" >/dev/null 2>&1 || fail "mkfs.ext4 failed" ;;
    esac
    device=$(losetup --find --show "$image" 2>/dev/null) || fail "losetup failed"
    case "$type" in
    exfat) mounter="mount.exfat-fuse -o allow_other,umask=0" ;;
    ntfs) mounter="ntfs-3g -o allow_other" ;;
    *) mounter=mount ;;
    esac
    if ! $mounter "$device" "$dir" >/dev/null 2>&1; then
        losetup -d "$device"
        fail "mount failed"
    fi
    chmod 1777 "$dir" 2>/dev/null # exFAT has no permissions to set
    basename "$device" > "$dir.device"
    echo "mounted $device at $dir"
    ;;
unmount)
    if [ -f "$dir.device" ]; then
        umount "$dir" 2>/dev/null || umount -l "$dir" 2>/dev/null
        losetup -d "/dev/$(cat "$dir.device")" 2>/dev/null
    fi
    rm -f "$image" "$dir.device"
    ;;
esac
exit 0
