# SPDX-License-Identifier: GPL-3.0-or-later
# libxlsxwriter, which writes the .xlsx workbooks, as the target
# PC::XlsxWriter.
# Linux: Debian's libxlsxwriter-dev, found by pkg-config.
# Windows (cross build): a static libxlsxwriter built from Debian's source
# package with the mingw toolchain (packaging/windows/build-xlsxwriter.sh),
# installed into a prefix named by PC_XLSXWRITER_PREFIX (include/xlsxwriter.h,
# lib/libxlsxwriter.a), and the static zlib of Debian's libz-mingw-w64-dev,
# found in the toolchain's root (/usr/x86_64-w64-mingw32): both are linked
# in, so neither ships as a DLL.
set(PC_XLSXWRITER_PREFIX "" CACHE PATH "Install prefix of a libxlsxwriter built for the target system")

if(PC_XLSXWRITER_PREFIX OR WIN32)
  # A prefix given anew (a rebuilt library) is searched anew.
  if(NOT "${PC_XLSXWRITER_PREFIX}" STREQUAL "${PC_XLSXWRITER_PREFIX_SEARCHED}")
    unset(PC_XLSXWRITER_INCLUDE_DIR CACHE)
    unset(PC_XLSXWRITER_LIBRARY CACHE)
  endif()
  set(PC_XLSXWRITER_PREFIX_SEARCHED "${PC_XLSXWRITER_PREFIX}" CACHE INTERNAL "")
  # Only there: the build machine's own libxlsxwriter is for another system.
  find_path(PC_XLSXWRITER_INCLUDE_DIR xlsxwriter.h
    PATHS ${PC_XLSXWRITER_PREFIX}/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  find_library(PC_XLSXWRITER_LIBRARY NAMES xlsxwriter libxlsxwriter
    PATHS ${PC_XLSXWRITER_PREFIX}/lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT PC_XLSXWRITER_INCLUDE_DIR OR NOT PC_XLSXWRITER_LIBRARY)
    message(FATAL_ERROR "libxlsxwriter not found: set PC_XLSXWRITER_PREFIX to the prefix it was "
                        "installed into (built from Debian's libxlsxwriter source for this system)")
  endif()
  if(WIN32)
    # libz.a, not the import library of a zlib1.dll (CMake 3.24 and later).
    set(ZLIB_USE_STATIC_LIBS ON)
  endif()
  find_package(ZLIB REQUIRED)
  if(WIN32 AND ZLIB_LIBRARY MATCHES "\\.dll\\.a$")
    message(FATAL_ERROR "zlib for Windows found only as a DLL (${ZLIB_LIBRARY}); the static libz.a "
                        "of libz-mingw-w64-dev is needed (and CMake 3.24 or later)")
  endif()
  add_library(PC::XlsxWriter UNKNOWN IMPORTED GLOBAL)
  set_target_properties(PC::XlsxWriter PROPERTIES
    IMPORTED_LOCATION "${PC_XLSXWRITER_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${PC_XLSXWRITER_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(XLSXWRITER_PKG REQUIRED IMPORTED_TARGET GLOBAL xlsxwriter)
  add_library(PC::XlsxWriter ALIAS PkgConfig::XLSXWRITER_PKG)
endif()
