# SPDX-License-Identifier: MIT
# Every folder of platform/ but the machine's (hosted) and the shared headers (include) is a build: its
# bindings set says what it has in platform/<build>/features.cmake, and the shared headers, the build and
# the tests ask for a feature, never for a platform by name. A build folder that leaves anything unsaid,
# says a value its feature cannot take, or lacks a file every build has, stops the configuration with a
# line naming it.
set(MIVORA_FEATURES PLATFORM_DEFINE PREDEFINES PLATFORM_COMPILER PLATFORM_NAME CALLS C_LIBRARY ADD_EVENT
    CLICK_COMMAND ICON_SELECTION VERSION_TAG FIXED_WIDTH_TYPES ADDRESS_INTEGER LIBRARY_VERSION
    STARTUP_OPENS_LIBRARIES)
# What each feature may be: one of a list of words, a yes or no (1 or 0), a number, a C identifier (or a
# list of them), or any text but none.
set(MIVORA_FEATURE_WORDS_CALLS interfaces bases)
set(MIVORA_FEATURES_YES_OR_NO ADD_EVENT ICON_SELECTION VERSION_TAG FIXED_WIDTH_TYPES ADDRESS_INTEGER
    STARTUP_OPENS_LIBRARIES)
set(MIVORA_FEATURES_NUMBERS CLICK_COMMAND LIBRARY_VERSION)
set(MIVORA_FEATURES_IDENTIFIERS PLATFORM_DEFINE PREDEFINES)
set(MIVORA_FEATURES_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
# What the shared headers declare from a feature (the others are the build's and the tests' to ask).
set(MIVORA_HEADER_FEATURES ADD_EVENT FIXED_WIDTH_TYPES ADDRESS_INTEGER)
# The machine itself serves every build: it sees the headers with all they can declare.
set(MIVORA_MACHINE_FEATURE_DEFINES MIVORA_FEATURE_ADD_EVENT=1 MIVORA_FEATURE_FIXED_WIDTH_TYPES=1
    MIVORA_FEATURE_ADDRESS_INTEGER=0)

# The builds: the folders of DIR (platform/) that are not the machine's or the shared headers.
function(mivora_list_builds dir out)
  file(GLOB entries RELATIVE ${dir} ${dir}/*)
  set(builds)
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY ${dir}/${entry} AND NOT entry STREQUAL hosted AND NOT entry STREQUAL include)
      list(APPEND builds ${entry})
    endif()
  endforeach()
  list(SORT builds)
  set(${out} ${builds} PARENT_SCOPE)
  # A folder added or taken away is a build more or less.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${dir})
endfunction()

function(mivora_build_fault build what)
  # One line, as written (a leading space keeps CMake from folding it), for a reader or a grep.
  message(FATAL_ERROR " platform/${build}: ${what}")
endfunction()

# A feature's value held to what it may be.
function(mivora_check_feature build feature value)
  set(where "features.cmake says FEATURE_${feature}")
  if(DEFINED MIVORA_FEATURE_WORDS_${feature})
    if(NOT value IN_LIST MIVORA_FEATURE_WORDS_${feature})
      string(REPLACE ";" ", " words "${MIVORA_FEATURE_WORDS_${feature}}")
      mivora_build_fault(${build} "${where} \"${value}\", which is none of ${words}")
    endif()
  elseif(feature IN_LIST MIVORA_FEATURES_YES_OR_NO)
    if(NOT value MATCHES "^[01]$")
      mivora_build_fault(${build} "${where} \"${value}\", which is neither 1 nor 0")
    endif()
  elseif(feature IN_LIST MIVORA_FEATURES_NUMBERS)
    if(NOT value MATCHES "^[0-9]+$")
      mivora_build_fault(${build} "${where} \"${value}\", which is not a number")
    endif()
  elseif(feature IN_LIST MIVORA_FEATURES_IDENTIFIERS)
    if(value STREQUAL "")
      mivora_build_fault(${build} "${where} empty")
    endif()
    foreach(name IN LISTS value)
      if(NOT name MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
        mivora_build_fault(${build} "${where} \"${name}\", which is not a macro's name")
      endif()
    endforeach()
  elseif(value STREQUAL "")
    mivora_build_fault(${build} "${where} empty")
  endif()
endfunction()

# The files every build has: its bindings and start-up (with code in them), its C library's headers, and
# its SDK's proto/ headers that the tool includes (interfaces/ too, for a build that calls through them).
function(mivora_check_build_files build dir calls)
  foreach(unit bindings.cpp startup.cpp)
    if(NOT EXISTS ${dir}/${unit})
      mivora_build_fault(${build} "has no ${unit}: every build has its bindings and start-up")
    endif()
    file(STRINGS ${dir}/${unit} code REGEX "^[ \t]*[^ \t/*]")
    if(NOT code)
      mivora_build_fault(${build} "${unit} holds no code: every build has its bindings and start-up")
    endif()
  endforeach()
  if(NOT IS_DIRECTORY ${dir}/libc)
    mivora_build_fault(${build} "has no libc/: the headers of the C library its programs are built with")
  endif()
  set(tool ${MIVORA_FEATURES_SOURCE_ROOT}/src/Mivora.cpp)
  file(STRINGS ${tool} includes REGEX "^#include <proto/[a-z0-9_]+\\.h>")
  set(headers)
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include <(proto/[a-z0-9_]+\\.h)>.*" "\\1" header "${line}")
    list(APPEND headers ${header})
  endforeach()
  if(calls STREQUAL interfaces)
    list(APPEND headers interfaces/exec.h)
  endif()
  foreach(header IN LISTS headers)
    if(NOT EXISTS ${dir}/include/${header})
      mivora_build_fault(${build} "has no include/${header}: the tool includes it from the build's own headers")
    endif()
  endforeach()
endfunction()

# Reads platform/BUILD/features.cmake into MIVORA_<FEATURE>_<BUILD>, and the definitions the build's
# units are compiled with (its platform's macro, the header features) into MIVORA_FEATURE_DEFINES_<BUILD>,
# after holding the folder to what every build states.
function(mivora_read_features build)
  if(NOT MIVORA_PLATFORM_DIR)
    set(MIVORA_PLATFORM_DIR ${PROJECT_SOURCE_DIR}/platform)
  endif()
  set(dir ${MIVORA_PLATFORM_DIR}/${build})
  set(file ${dir}/features.cmake)
  if(NOT EXISTS ${file})
    mivora_build_fault(${build} "has no features.cmake: a bindings set says what it has there")
  endif()
  include(${file})
  foreach(feature IN LISTS MIVORA_FEATURES)
    if(NOT DEFINED FEATURE_${feature})
      mivora_build_fault(${build} "features.cmake does not say FEATURE_${feature}")
    endif()
    mivora_check_feature(${build} ${feature} "${FEATURE_${feature}}")
    set(MIVORA_${feature}_${build} "${FEATURE_${feature}}" PARENT_SCOPE)
  endforeach()
  if(NOT FEATURE_PLATFORM_DEFINE IN_LIST FEATURE_PREDEFINES)
    mivora_build_fault(${build} "features.cmake's FEATURE_PREDEFINES leaves out its FEATURE_PLATFORM_DEFINE, ${FEATURE_PLATFORM_DEFINE}")
  endif()
  mivora_check_build_files(${build} ${dir} ${FEATURE_CALLS})
  set(defines ${FEATURE_PLATFORM_DEFINE}=1)
  foreach(feature IN LISTS MIVORA_HEADER_FEATURES)
    list(APPEND defines MIVORA_FEATURE_${feature}=${FEATURE_${feature}})
  endforeach()
  set(MIVORA_FEATURE_DEFINES_${build} ${defines} PARENT_SCOPE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
endfunction()
