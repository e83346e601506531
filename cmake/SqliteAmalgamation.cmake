# SPDX-License-Identifier: GPL-3.0-or-later
# SQLite compiled into the program from its amalgamation, for systems without
# a system library (Windows). PC_SQLITE_AMALGAMATION_DIR holds sqlite3.c and
# sqlite3.h, made from Debian's sqlite3 source by
# packaging/windows/build-sqlite.sh, so both builds run the same version.
set(PC_SQLITE_AMALGAMATION_DIR "" CACHE PATH "Folder with SQLite's sqlite3.c and sqlite3.h")
if(NOT EXISTS "${PC_SQLITE_AMALGAMATION_DIR}/sqlite3.c")
  message(FATAL_ERROR "PC_SQLITE_AMALGAMATION_DIR must name a folder with sqlite3.c "
                      "(packaging/windows/build-sqlite.sh makes one)")
endif()

add_library(sqlite3_amalgamation STATIC ${PC_SQLITE_AMALGAMATION_DIR}/sqlite3.c)
target_include_directories(sqlite3_amalgamation SYSTEM PUBLIC ${PC_SQLITE_AMALGAMATION_DIR})
# The settings of Debian's build that change behaviour, so that both systems
# run the same engine.
target_compile_definitions(sqlite3_amalgamation PRIVATE
  SQLITE_SECURE_DELETE SQLITE_ENABLE_COLUMN_METADATA SQLITE_ENABLE_UNLOCK_NOTIFY
  SQLITE_OMIT_LOOKASIDE=1 SQLITE_LIKE_DOESNT_MATCH_BLOBS SQLITE_THREADSAFE=1
  SQLITE_USE_URI=1 SQLITE_MAX_SCHEMA_RETRY=25 SQLITE_MAX_VARIABLE_NUMBER=250000
  SQLITE_OMIT_LOAD_EXTENSION)
set_target_properties(sqlite3_amalgamation PROPERTIES POSITION_INDEPENDENT_CODE ON)
add_library(SQLite::SQLite3 ALIAS sqlite3_amalgamation)
