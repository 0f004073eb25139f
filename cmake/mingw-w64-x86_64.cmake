# Cross build for Windows x86-64 with Debian's MinGW-w64, posix thread model (Qt and std::thread
# need it; the win32 model has no std::thread in GCC 12).
#
# Libraries cross-built by scripts/windows.sh live in one prefix, given by LANZHOU_WIN_PREFIX
# (cache variable or environment), by default the script's cache folder.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)
set(CMAKE_AR /usr/bin/${_triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${_triple}-ranlib CACHE FILEPATH "")
set(CMAKE_OBJDUMP /usr/bin/${_triple}-objdump CACHE FILEPATH "")
set(CMAKE_STRIP /usr/bin/${_triple}-strip CACHE FILEPATH "")

if(NOT LANZHOU_WIN_PREFIX)
  if(DEFINED ENV{LANZHOU_WIN_PREFIX})
    set(LANZHOU_WIN_PREFIX "$ENV{LANZHOU_WIN_PREFIX}")
  elseif(DEFINED ENV{LANZHOU_WIN_CACHE})
    set(LANZHOU_WIN_PREFIX "$ENV{LANZHOU_WIN_CACHE}/prefix")
  else()
    set(LANZHOU_WIN_PREFIX "$ENV{HOME}/.cache/lanzhou-windows/prefix")
  endif()
endif()
set(LANZHOU_WIN_PREFIX "${LANZHOU_WIN_PREFIX}" CACHE PATH "Prefix of the cross-built libraries")
# try_compile projects get the toolchain file again but not the cache: pass the prefix on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LANZHOU_WIN_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${_triple} ${LANZHOU_WIN_PREFIX})
list(PREPEND CMAKE_PREFIX_PATH ${LANZHOU_WIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Host tools (moc, rcc, uic) come from Debian's Qt of the same version.
if(NOT QT_HOST_PATH)
  set(QT_HOST_PATH /usr CACHE PATH "Host Qt")
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "Host Qt's CMake files")
endif()

# pkg-config must see the cross-built .pc files only, never the host's.
set(PKG_CONFIG_EXECUTABLE /usr/bin/pkg-config CACHE FILEPATH "")
set(ENV{PKG_CONFIG_LIBDIR} "${LANZHOU_WIN_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Programs built here run under Wine (tests, generators used at build time).
find_program(_wine NAMES wine wine64)
if(_wine)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${_wine} CACHE FILEPATH "")
endif()
