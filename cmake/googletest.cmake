# GoogleTest, built from the sources Debian's googletest package installs,
# with the target's own toolchain (32-bit Linux or mingw-w64). Nothing is
# downloaded.
set(STRLEN_BENCH_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH
    "GoogleTest source tree (Debian package googletest)")
if(NOT EXISTS ${STRLEN_BENCH_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${STRLEN_BENCH_GOOGLETEST_SOURCE}; "
                      "install Debian's googletest package")
endif()

set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
if(WIN32)
  # Win32 threading inside GoogleTest; no pthreads DLL to carry to Wine.
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
endif()
add_subdirectory(${STRLEN_BENCH_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# GCC 12 warns about a copy inside GoogleTest's own sources that cannot
# overlap (-Wrestrict); a test run shows only what concerns the project.
target_compile_options(gtest PRIVATE -Wno-restrict)

include(GoogleTest)
