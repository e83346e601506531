# libxlsxwriter, which writes the .xlsx workbooks, as the target
# PC::XlsxWriter.
# Linux: Debian's libxlsxwriter-dev, found by pkg-config.
# Windows (cross build): a libxlsxwriter built from Debian's source package
# with the mingw toolchain, installed into a prefix named by
# PC_XLSXWRITER_PREFIX (include/xlsxwriter.h, lib/libxlsxwriter.a); it needs
# a zlib for Windows beside it (Debian's libz-mingw-w64-dev).
set(PC_XLSXWRITER_PREFIX "" CACHE PATH "Install prefix of a libxlsxwriter built for the target system")

if(PC_XLSXWRITER_PREFIX OR WIN32)
  find_path(PC_XLSXWRITER_INCLUDE_DIR xlsxwriter.h
    HINTS ${PC_XLSXWRITER_PREFIX}/include NO_CMAKE_FIND_ROOT_PATH)
  find_library(PC_XLSXWRITER_LIBRARY NAMES xlsxwriter libxlsxwriter
    HINTS ${PC_XLSXWRITER_PREFIX}/lib NO_CMAKE_FIND_ROOT_PATH)
  if(NOT PC_XLSXWRITER_INCLUDE_DIR OR NOT PC_XLSXWRITER_LIBRARY)
    message(FATAL_ERROR "libxlsxwriter not found: set PC_XLSXWRITER_PREFIX to the prefix it was "
                        "installed into (built from Debian's libxlsxwriter source for this system)")
  endif()
  find_package(ZLIB REQUIRED)
  add_library(PC::XlsxWriter UNKNOWN IMPORTED GLOBAL)
  set_target_properties(PC::XlsxWriter PROPERTIES
    IMPORTED_LOCATION "${PC_XLSXWRITER_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${PC_XLSXWRITER_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(PC_XLSXWRITER REQUIRED IMPORTED_TARGET GLOBAL xlsxwriter)
  add_library(PC::XlsxWriter ALIAS PkgConfig::PC_XLSXWRITER)
endif()
