# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix threads), run
# under Wine. Libraries built for the target live in DAYARC_WINDOWS_DEPS
# (scripts/windows/build.sh makes them under the build tree).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(dayarc_mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${dayarc_mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${dayarc_mingw_triple}-g++-posix)
set(CMAKE_ASM_COMPILER ${dayarc_mingw_triple}-gcc-posix)
set(CMAKE_RC_COMPILER ${dayarc_mingw_triple}-windres)
set(CMAKE_AR ${dayarc_mingw_triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${dayarc_mingw_triple}-ranlib CACHE FILEPATH "")

if(NOT DEFINED DAYARC_WINDOWS_DEPS AND DEFINED ENV{DAYARC_WINDOWS_DEPS})
  set(DAYARC_WINDOWS_DEPS "$ENV{DAYARC_WINDOWS_DEPS}")
endif()
# try_compile projects read the toolchain file again; hand the prefix on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DAYARC_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${dayarc_mingw_triple})
if(DAYARC_WINDOWS_DEPS)
  list(PREPEND CMAKE_FIND_ROOT_PATH "${DAYARC_WINDOWS_DEPS}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static archives only: the program is one file with no DLL beside it. The
# mingw zlib package also ships an import library, which FindZLIB would take.
set(ZLIB_USE_STATIC_LIBS ON)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/windows/wine-run.sh")
