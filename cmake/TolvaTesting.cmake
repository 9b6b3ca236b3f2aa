# tolva_add_qtest(<name> SOURCES ... [LIBS ...] [OFFSCREEN] [UMOCKDEV]
#                 [NO_DAC_OVERRIDE] [ENVIRONMENT ...] [FIXTURES ...] [LABELS ...]
#                 [TIMEOUT s])
#
# One QtTest executable registered with CTest, with the environment it needs:
#   OFFSCREEN        widgets on the offscreen platform
#   UMOCKDEV         run under umockdev-wrapper, so a testbed can fake devices
#   NO_DAC_OVERRIDE  as root, drop the capabilities that read and write past
#                    file permissions, so unreadable entries are unreadable
# Every test gets its own settings folder and home folder in the build tree.

find_program(UMOCKDEV_WRAPPER umockdev-wrapper REQUIRED)
set(TOLVA_NO_DAC_OVERRIDE "${CMAKE_SOURCE_DIR}/tests/common/without-dac-override.sh")

# What the sanitizer runtimes need in every test process.
set(TOLVA_SANITIZER_ENV
    "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1:suppressions=${CMAKE_SOURCE_DIR}/tests/common/asan.supp"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/common/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/common/tsan.supp:second_deadlock_stack=1:halt_on_error=1:die_after_fork=0")

# QtTest declares QSKIP(statement, ...) and documents calling it with the
# statement alone; clang's pedantic C++17 mode flags every such call. Linked
# after tolva_defaults, so that the option follows -Wpedantic.
add_library(tolva_qtest_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(tolva_qtest_warnings INTERFACE -Wno-gnu-zero-variadic-macro-arguments)
endif()

function(tolva_add_qtest name)
    cmake_parse_arguments(T "OFFSCREEN;UMOCKDEV;NO_DAC_OVERRIDE" "TIMEOUT"
                          "SOURCES;LIBS;ENVIRONMENT;FIXTURES;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test tolva_defaults tolva_qtest_warnings ${T_LIBS})
    target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests/common")
    if(TARGET gatedfs)
        target_compile_definitions(${name} PRIVATE TOLVA_GATEDFS="$<TARGET_FILE:gatedfs>")
        add_dependencies(${name} gatedfs)
    endif()

    set(command)
    if(T_NO_DAC_OVERRIDE)
        list(APPEND command "${TOLVA_NO_DAC_OVERRIDE}")
    endif()
    if(T_UMOCKDEV)
        list(APPEND command "${UMOCKDEV_WRAPPER}")
    endif()
    add_test(NAME ${name} COMMAND ${command} $<TARGET_FILE:${name}>)

    set(scratch "${CMAKE_CURRENT_BINARY_DIR}/${name}.scratch")
    set(env
        "XDG_CONFIG_HOME=${scratch}/config"
        "HOME=${scratch}/home"
        "TOLVA_TEST_SCRATCH=${scratch}"
        ${TOLVA_SANITIZER_ENV}
        ${T_ENVIRONMENT})
    if(T_OFFSCREEN)
        list(APPEND env "QT_QPA_PLATFORM=offscreen")
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
    if(T_TIMEOUT)
        set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
    endif()
    if(T_FIXTURES)
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${T_FIXTURES}")
    endif()
    if(T_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
    endif()
endfunction()

# tolva_add_loop_volume(<fixture> <mount dir> <size MiB> [ext4|exfat|btrfs|xfs])
# A CTest fixture that mounts a fresh image (ext4 unless told) at <mount dir> before the
# tests that require <fixture> and unmounts it after them. Where mounting is
# impossible the mount dir holds a file "unavailable" saying why, and the
# tests skip.
set(TOLVA_LOOP_VOLUME "${CMAKE_SOURCE_DIR}/tests/common/loop-volume.sh")
function(tolva_add_loop_volume fixture dir size)
    add_test(NAME ${fixture}.mount COMMAND "${TOLVA_LOOP_VOLUME}" mount "${dir}" ${size} ${ARGN})
    add_test(NAME ${fixture}.unmount COMMAND "${TOLVA_LOOP_VOLUME}" unmount "${dir}")
    set_tests_properties(${fixture}.mount PROPERTIES FIXTURES_SETUP ${fixture})
    set_tests_properties(${fixture}.unmount PROPERTIES FIXTURES_CLEANUP ${fixture})
endfunction()

# Screens' and roads' tests run on a small loop-mounted volume that a
# umockdev testbed makes an external disk (tests/common/externaldisk.h).
# tolva_add_screen_test(<name> SOURCES ... [VOLUME_MIB n] [FILESYSTEM ext4|btrfs|...]
#                       [TIMEOUT s] [ENVIRONMENT ...] [NO_DAC_OVERRIDE] [WORKER_EVENTS])
# The test finds its volume's mount folder in TOLVA_DISK. NO_DAC_OVERRIDE as
# for tolva_add_qtest: permissions bind the test, so it can make entries that
# cannot be removed. WORKER_EVENTS: its pages receive the events of running
# worker threads, so "scripts/setup.sh tsan" runs it too (label workers).
function(tolva_add_screen_test name)
    cmake_parse_arguments(T "NO_DAC_OVERRIDE;WORKER_EVENTS" "VOLUME_MIB;FILESYSTEM;TIMEOUT"
                          "SOURCES;ENVIRONMENT" ${ARGN})
    set(permissions)
    if(T_NO_DAC_OVERRIDE)
        set(permissions NO_DAC_OVERRIDE)
    endif()
    set(labels screens)
    if(T_WORKER_EVENTS)
        list(APPEND labels workers)
    endif()
    if(NOT T_VOLUME_MIB)
        set(T_VOLUME_MIB 16)
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    set(volume "${CMAKE_CURRENT_BINARY_DIR}/${name}-disk")
    tolva_add_loop_volume(${name}_disk "${volume}" ${T_VOLUME_MIB} ${T_FILESYSTEM})
    tolva_add_qtest(${name} UMOCKDEV OFFSCREEN ${permissions}
        SOURCES ${T_SOURCES}
        LIBS tolvaapp PkgConfig::UMOCKDEV
        FIXTURES ${name}_disk
        ENVIRONMENT "TOLVA_DISK=${volume}"
            "TOLVA_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/tests/ui/screenshots" ${T_ENVIRONMENT}
        TIMEOUT ${T_TIMEOUT}
        LABELS ${labels})
endfunction()
