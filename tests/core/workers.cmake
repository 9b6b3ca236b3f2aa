# The worker threads' tests; "scripts/setup.sh tsan" runs everything labelled
# workers under ThreadSanitizer.

# The copy writes only onto external disks: its tests put these two loop
# volumes on a fake USB disk. The small one fills up.
set(TOLVA_COPY_VOLUME "${CMAKE_CURRENT_BINARY_DIR}/copy-volume")
tolva_add_loop_volume(copy_volume "${TOLVA_COPY_VOLUME}" 16)
set(TOLVA_BACKUP_VOLUME "${CMAKE_CURRENT_BINARY_DIR}/backup-volume")
tolva_add_loop_volume(backup_volume "${TOLVA_BACKUP_VOLUME}" 256)
# A file system without symbolic links, as a USB stick formatted exFAT is.
set(TOLVA_EXFAT_VOLUME "${CMAKE_CURRENT_BINARY_DIR}/exfat-volume")
tolva_add_loop_volume(exfat_volume "${TOLVA_EXFAT_VOLUME}" 8 exfat)
# The measurement needs a free space that nothing else changes.
set(TOLVA_MEASURE_VOLUME "${CMAKE_CURRENT_BINARY_DIR}/measure-volume")
tolva_add_loop_volume(measure_volume "${TOLVA_MEASURE_VOLUME}" 16)

tolva_add_qtest(tst_filecopythread
    SOURCES tst_filecopythread.cpp workertesting.h backuptrees.h
    LIBS tolvacore PkgConfig::UMOCKDEV
    NO_DAC_OVERRIDE UMOCKDEV
    FIXTURES copy_volume backup_volume exfat_volume
    ENVIRONMENT "TOLVA_COPY_VOLUME=${TOLVA_COPY_VOLUME}" "TOLVA_BACKUP_VOLUME=${TOLVA_BACKUP_VOLUME}"
                "TOLVA_EXFAT_VOLUME=${TOLVA_EXFAT_VOLUME}"
                "LD_PRELOAD=$<TARGET_FILE:flushfails>"
    LABELS workers
    TIMEOUT 120)
add_dependencies(tst_filecopythread flushfails)

# A backup onto disks formatted Btrfs and XFS, each near the smallest size
# that its mkfs makes; XFS and ext4 shut down mid-copy.
set(TOLVA_BTRFS_VOLUME "${CMAKE_CURRENT_BINARY_DIR}/btrfs-volume")
tolva_add_loop_volume(btrfs_volume "${TOLVA_BTRFS_VOLUME}" 128 btrfs)
set(TOLVA_XFS_VOLUME "${CMAKE_CURRENT_BINARY_DIR}/xfs-volume")
tolva_add_loop_volume(xfs_volume "${TOLVA_XFS_VOLUME}" 300 xfs)
# An ext4 of its own, shut down mid-copy.
set(TOLVA_SHUTDOWN_EXT4 "${CMAKE_CURRENT_BINARY_DIR}/shutdown-ext4")
tolva_add_loop_volume(shutdown_ext4 "${TOLVA_SHUTDOWN_EXT4}" 256)
tolva_add_qtest(tst_targetfilesystems
    SOURCES tst_targetfilesystems.cpp workertesting.h backuptrees.h
    LIBS tolvacore PkgConfig::UMOCKDEV
    UMOCKDEV
    FIXTURES btrfs_volume xfs_volume shutdown_ext4
    ENVIRONMENT "TOLVA_BTRFS_VOLUME=${TOLVA_BTRFS_VOLUME}" "TOLVA_XFS_VOLUME=${TOLVA_XFS_VOLUME}"
                "TOLVA_EXT4_VOLUME=${TOLVA_SHUTDOWN_EXT4}"
    LABELS workers
    TIMEOUT 120)

tolva_add_qtest(tst_sourcessizethread
    SOURCES tst_sourcessizethread.cpp workertesting.h
    LIBS tolvacore
    NO_DAC_OVERRIDE
    LABELS workers
    TIMEOUT 60)

tolva_add_qtest(tst_preparedeletethread
    SOURCES tst_preparedeletethread.cpp workertesting.h
    LIBS tolvacore
    FIXTURES measure_volume
    ENVIRONMENT "TOLVA_MEASURE_VOLUME=${TOLVA_MEASURE_VOLUME}"
    LABELS workers
    TIMEOUT 60)

tolva_add_qtest(tst_filedeletethread
    SOURCES tst_filedeletethread.cpp workertesting.h
    LIBS tolvacore
    NO_DAC_OVERRIDE
    LABELS workers
    TIMEOUT 60)

# A small volume of its own: the failed copy fills it up.
set(TOLVA_DESCRIPTOR_VOLUME "${CMAKE_CURRENT_BINARY_DIR}/descriptor-volume")
tolva_add_loop_volume(descriptor_volume "${TOLVA_DESCRIPTOR_VOLUME}" 16)
# Where each file is flushed on its own (FUSE).
set(TOLVA_DESCRIPTOR_EXFAT "${CMAKE_CURRENT_BINARY_DIR}/descriptor-exfat")
tolva_add_loop_volume(descriptor_exfat "${TOLVA_DESCRIPTOR_EXFAT}" 8 exfat)
tolva_add_qtest(tst_workerdescriptors
    SOURCES tst_workerdescriptors.cpp workertesting.h
    LIBS tolvacore PkgConfig::UMOCKDEV
    NO_DAC_OVERRIDE UMOCKDEV
    FIXTURES descriptor_volume descriptor_exfat
    ENVIRONMENT "TOLVA_DESCRIPTOR_VOLUME=${TOLVA_DESCRIPTOR_VOLUME}"
                "TOLVA_DESCRIPTOR_EXFAT=${TOLVA_DESCRIPTOR_EXFAT}"
    LABELS workers
    TIMEOUT 120)

# The copy on a modelled USB disk that loses its power mid-way
# (tests/common/usbdiskfs.c); it makes its own disks, as root.
tolva_add_qtest(tst_powercut UMOCKDEV
    SOURCES tst_powercut.cpp workertesting.h
    LIBS tolvacore PkgConfig::UMOCKDEV tolva_usbdisk
    LABELS workers
    TIMEOUT 300)

# What a backup takes on the disk against the sizing's estimate: an ext4 and
# an ext3 of 1 KiB blocks, an exFAT and an NTFS of 4 KiB clusters, an XFS,
# an ext4 with bigalloc's 64 KiB clusters, each of its own, and a Btrfs of
# mkfs's defaults, room by room. The probe
# tells the estimate's unit to a test that runs it as another user.
set(TOLVA_USAGE_EXT4 "${CMAKE_CURRENT_BINARY_DIR}/usage-ext4")
tolva_add_loop_volume(usage_ext4 "${TOLVA_USAGE_EXT4}" 32)
set(TOLVA_USAGE_EXFAT "${CMAKE_CURRENT_BINARY_DIR}/usage-exfat")
tolva_add_loop_volume(usage_exfat "${TOLVA_USAGE_EXFAT}" 8 exfat)
set(TOLVA_USAGE_EXT3 "${CMAKE_CURRENT_BINARY_DIR}/usage-ext3")
tolva_add_loop_volume(usage_ext3 "${TOLVA_USAGE_EXT3}" 32 ext3)
set(TOLVA_USAGE_NTFS "${CMAKE_CURRENT_BINARY_DIR}/usage-ntfs")
tolva_add_loop_volume(usage_ntfs "${TOLVA_USAGE_NTFS}" 16 ntfs)
set(TOLVA_USAGE_XFS "${CMAKE_CURRENT_BINARY_DIR}/usage-xfs")
tolva_add_loop_volume(usage_xfs "${TOLVA_USAGE_XFS}" 300 xfs)
set(TOLVA_USAGE_BIGALLOC "${CMAKE_CURRENT_BINARY_DIR}/usage-bigalloc")
tolva_add_loop_volume(usage_bigalloc "${TOLVA_USAGE_BIGALLOC}" 64 bigalloc)
add_executable(diskunitprobe diskunitprobe.cpp)
target_link_libraries(diskunitprobe PRIVATE tolvacore tolva_defaults)
set(TOLVA_USAGE_BTRFS "${CMAKE_CURRENT_BINARY_DIR}/usage-btrfs")
tolva_add_loop_volume(usage_btrfs "${TOLVA_USAGE_BTRFS}" 256 btrfs)
tolva_add_qtest(tst_diskusage
    SOURCES tst_diskusage.cpp workertesting.h
    LIBS tolvacore PkgConfig::UMOCKDEV
    UMOCKDEV
    FIXTURES usage_ext4 usage_exfat usage_ext3 usage_ntfs usage_xfs usage_bigalloc usage_btrfs
    ENVIRONMENT "TOLVA_EXT4_VOLUME=${TOLVA_USAGE_EXT4}" "TOLVA_EXFAT_VOLUME=${TOLVA_USAGE_EXFAT}"
                "TOLVA_EXT3_VOLUME=${TOLVA_USAGE_EXT3}" "TOLVA_NTFS_VOLUME=${TOLVA_USAGE_NTFS}"
                "TOLVA_XFS_VOLUME=${TOLVA_USAGE_XFS}" "TOLVA_BIGALLOC_VOLUME=${TOLVA_USAGE_BIGALLOC}"
                "TOLVA_BTRFS_VOLUME=${TOLVA_USAGE_BTRFS}"
                "TOLVA_DISK_UNIT_PROBE=$<TARGET_FILE:diskunitprobe>"
    LABELS workers
    TIMEOUT 180)
add_dependencies(tst_diskusage diskunitprobe)

# A large file onto a modelled slow USB disk (tests/common/usbdiskfs.c); it
# makes its disk itself, as root.
tolva_add_qtest(tst_writebehind UMOCKDEV
    SOURCES tst_writebehind.cpp workertesting.h
    LIBS tolvacore PkgConfig::UMOCKDEV tolva_usbdisk
    LABELS workers
    TIMEOUT 120)
