# Cross build for 64-bit Windows with Debian's mingw-w64 (POSIX thread model).
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# Test executables run under Wine (cmake/wine-run), in a prefix inside the build folder.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ROLLQUILL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ROLLQUILL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ROLLQUILL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ROLLQUILL_MINGW_TRIPLE}-windres)

# Headers and libraries come from the mingw-w64 sysroot only, never from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${ROLLQUILL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static runtime and zlib: the executables start under Wine without DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(ZLIB_USE_STATIC_LIBS ON)

# Libraries with no mingw-w64 package: toml++ and nlohmann-json header-only from the
# host's copies, GoogleTest compiled from Debian's sources (see cmake/mingw/).
set(ROLLQUILL_MINGW_DEPS ${CMAKE_CURRENT_LIST_DIR}/mingw)
set(GTest_DIR ${ROLLQUILL_MINGW_DEPS} CACHE PATH "")
set(nlohmann_json_DIR ${ROLLQUILL_MINGW_DEPS} CACHE PATH "")
set(ENV{PKG_CONFIG_LIBDIR} ${ROLLQUILL_MINGW_DEPS}/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)
