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
# that its mkfs makes.
set(TOLVA_BTRFS_VOLUME "${CMAKE_CURRENT_BINARY_DIR}/btrfs-volume")
tolva_add_loop_volume(btrfs_volume "${TOLVA_BTRFS_VOLUME}" 128 btrfs)
set(TOLVA_XFS_VOLUME "${CMAKE_CURRENT_BINARY_DIR}/xfs-volume")
tolva_add_loop_volume(xfs_volume "${TOLVA_XFS_VOLUME}" 300 xfs)
tolva_add_qtest(tst_targetfilesystems
    SOURCES tst_targetfilesystems.cpp workertesting.h backuptrees.h
    LIBS tolvacore PkgConfig::UMOCKDEV
    UMOCKDEV
    FIXTURES btrfs_volume xfs_volume
    ENVIRONMENT "TOLVA_BTRFS_VOLUME=${TOLVA_BTRFS_VOLUME}" "TOLVA_XFS_VOLUME=${TOLVA_XFS_VOLUME}"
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
tolva_add_qtest(tst_workerdescriptors
    SOURCES tst_workerdescriptors.cpp workertesting.h
    LIBS tolvacore PkgConfig::UMOCKDEV
    NO_DAC_OVERRIDE UMOCKDEV
    FIXTURES descriptor_volume
    ENVIRONMENT "TOLVA_DESCRIPTOR_VOLUME=${TOLVA_DESCRIPTOR_VOLUME}"
    LABELS workers
    TIMEOUT 120)

# The copy on a modelled USB disk that loses its power mid-way
# (tests/common/usbdiskfs.c); it makes its own disks, as root.
tolva_add_qtest(tst_powercut UMOCKDEV
    SOURCES tst_powercut.cpp workertesting.h
    LIBS tolvacore PkgConfig::UMOCKDEV tolva_usbdisk
    LABELS workers
    TIMEOUT 300)

# What a backup takes on the disk against the sizing's estimate: an ext4 of
# 1 KiB blocks and an exFAT of 4 KiB clusters, each of its own, and a Btrfs
# of mkfs's defaults, room by room.
set(TOLVA_USAGE_EXT4 "${CMAKE_CURRENT_BINARY_DIR}/usage-ext4")
tolva_add_loop_volume(usage_ext4 "${TOLVA_USAGE_EXT4}" 32)
set(TOLVA_USAGE_EXFAT "${CMAKE_CURRENT_BINARY_DIR}/usage-exfat")
tolva_add_loop_volume(usage_exfat "${TOLVA_USAGE_EXFAT}" 8 exfat)
set(TOLVA_USAGE_BTRFS "${CMAKE_CURRENT_BINARY_DIR}/usage-btrfs")
tolva_add_loop_volume(usage_btrfs "${TOLVA_USAGE_BTRFS}" 256 btrfs)
tolva_add_qtest(tst_diskusage
    SOURCES tst_diskusage.cpp workertesting.h
    LIBS tolvacore PkgConfig::UMOCKDEV
    UMOCKDEV
    FIXTURES usage_ext4 usage_exfat usage_btrfs
    ENVIRONMENT "TOLVA_EXT4_VOLUME=${TOLVA_USAGE_EXT4}" "TOLVA_EXFAT_VOLUME=${TOLVA_USAGE_EXFAT}"
                "TOLVA_BTRFS_VOLUME=${TOLVA_USAGE_BTRFS}"
    LABELS workers
    TIMEOUT 180)
