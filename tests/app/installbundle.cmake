# Installs the build's bundle afresh into PREFIX, as a user's
# `cmake --install` would:  cmake -DBUILD=<dir> -DPREFIX=<dir> -P installbundle.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
