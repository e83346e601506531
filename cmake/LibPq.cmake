# SPDX-License-Identifier: GPL-3.0-or-later
# libpq, PostgreSQL's client library, for the shop's server, as the target
# PC::LibPq (PC_HAVE_LIBPQ is set where it is found).
# Linux: Debian's libpq-dev, found by pkg-config; a build without it has no
# server mode.
# Windows (cross build): libpq.dll built from Debian's postgresql-15 source
# with the mingw toolchain against OpenSSL (packaging/windows/build-libpq.sh),
# in a prefix named by PC_LIBPQ_PREFIX (include/libpq-fe.h,
# lib/libpq.dll.a, bin/libpq.dll). The DLL and OpenSSL's ship beside the
# program.
set(PC_LIBPQ_PREFIX "" CACHE PATH "Install prefix of a libpq built for the target system")
set(PC_HAVE_LIBPQ OFF)

if(PC_LIBPQ_PREFIX OR WIN32)
  if(NOT "${PC_LIBPQ_PREFIX}" STREQUAL "${PC_LIBPQ_PREFIX_SEARCHED}")
    unset(PC_LIBPQ_INCLUDE_DIR CACHE)
    unset(PC_LIBPQ_LIBRARY CACHE)
  endif()
  set(PC_LIBPQ_PREFIX_SEARCHED "${PC_LIBPQ_PREFIX}" CACHE INTERNAL "")
  if(PC_LIBPQ_PREFIX)
    # Only there: the build machine's own libpq is for another system.
    find_path(PC_LIBPQ_INCLUDE_DIR libpq-fe.h
      PATHS ${PC_LIBPQ_PREFIX}/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    find_library(PC_LIBPQ_LIBRARY NAMES libpq.dll.a pq
      PATHS ${PC_LIBPQ_PREFIX}/lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(NOT PC_LIBPQ_INCLUDE_DIR OR NOT PC_LIBPQ_LIBRARY)
      message(FATAL_ERROR "libpq not found under PC_LIBPQ_PREFIX=${PC_LIBPQ_PREFIX} "
                          "(packaging/windows/build-libpq.sh makes it)")
    endif()
    add_library(PC::LibPq UNKNOWN IMPORTED GLOBAL)
    set_target_properties(PC::LibPq PROPERTIES
      IMPORTED_LOCATION "${PC_LIBPQ_LIBRARY}"
      INTERFACE_INCLUDE_DIRECTORIES "${PC_LIBPQ_INCLUDE_DIR}")
    set(PC_LIBPQ_DLL_DIR "${PC_LIBPQ_PREFIX}/bin" CACHE INTERNAL "")
    set(PC_HAVE_LIBPQ ON)
  else()
    message(STATUS "No PC_LIBPQ_PREFIX: this Windows build has no server mode")
  endif()
else()
  find_package(PkgConfig)
  if(PkgConfig_FOUND)
    pkg_check_modules(LIBPQ_PKG IMPORTED_TARGET GLOBAL libpq)
  endif()
  if(LIBPQ_PKG_FOUND)
    add_library(PC::LibPq ALIAS PkgConfig::LIBPQ_PKG)
    set(PC_HAVE_LIBPQ ON)
  endif()
endif()
