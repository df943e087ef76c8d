# Run at build time (cmake -P): writes the boundary version of the web display
# module, a hash over every project header whose types cross between the
# runtime and the module, and over the toolchain that lays those types out.
# It is worked out afresh whenever one of those headers changes, so a tree
# rebuilt without a new configure gets a new version as soon as what crosses
# can differ, and the same source and toolchain always give the same one.
#
#   SOURCE_DIR  the folder project includes are relative to
#   ROOTS       headers, relative to SOURCE_DIR, that define the boundary
#   TOOLCHAIN   compiler and target, as one string
#   OUTPUT      the header to write (left untouched when its text would not change)
#   DEPFILE     where to list the headers read, for the build tool

cmake_minimum_required(VERSION 3.25)

set(pending ${ROOTS})
set(seen)
while(pending)
  list(POP_FRONT pending header)
  if(header IN_LIST seen)
    continue()
  endif()
  # A header that moved, or one included other than from SOURCE_DIR, would
  # silently take its types out of the hash.
  if(NOT EXISTS "${SOURCE_DIR}/${header}")
    message(FATAL_ERROR "The boundary header ${header} is not in ${SOURCE_DIR}")
  endif()
  list(APPEND seen ${header})
  file(STRINGS "${SOURCE_DIR}/${header}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
    list(APPEND pending ${included})
  endforeach()
endwhile()

# Sorted and named relative to SOURCE_DIR, so that neither the order of the
# search nor where the tree lies changes the result.
list(SORT seen)
set(hashed "${TOOLCHAIN}\n")
set(depends)
foreach(header IN LISTS seen)
  file(READ "${SOURCE_DIR}/${header}" text)
  string(APPEND hashed "${header}\n${text}\n")
  string(APPEND depends " \\\n  ${SOURCE_DIR}/${header}")
endforeach()
string(SHA256 version "${hashed}")

file(WRITE "${DEPFILE}" "${OUTPUT}:${depends}\n")
set(text "// Generated from the headers that define the web display boundary.\n#pragma once\n")
string(APPEND text "#define WEBSAVER_BOUNDARY_VERSION \"${version}\"\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT "${old}" STREQUAL "${text}")
  file(WRITE "${OUTPUT}" "${text}")
endif()
