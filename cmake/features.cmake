# SPDX-License-Identifier: MIT
# Each bindings set says what it has in platform/<build>/features.cmake; the shared headers, the build
# and the tests ask for a feature, never for a platform by name. A set that leaves a feature unsaid stops
# the configuration with a line naming it.
set(MIVORA_FEATURES PLATFORM_DEFINE PLATFORM_COMPILER PLATFORM_NAME CALLS C_LIBRARY ADD_EVENT CLICK_COMMAND ICON_SELECTION VERSION_TAG
    FIXED_WIDTH_TYPES ADDRESS_INTEGER LIBRARY_VERSION STARTUP_OPENS_LIBRARIES)
# What the shared headers declare from a feature (the others are the build's and the tests' to ask).
set(MIVORA_HEADER_FEATURES ADD_EVENT FIXED_WIDTH_TYPES ADDRESS_INTEGER)
# The machine itself serves every build: it sees the headers with all they can declare.
set(MIVORA_MACHINE_FEATURE_DEFINES MIVORA_FEATURE_ADD_EVENT=1 MIVORA_FEATURE_FIXED_WIDTH_TYPES=1
    MIVORA_FEATURE_ADDRESS_INTEGER=0)

# Reads platform/BUILD/features.cmake into MIVORA_<FEATURE>_<BUILD>, and the definitions the build's
# units are compiled with (its platform's macro, the header features) into MIVORA_FEATURE_DEFINES_<BUILD>.
function(mivora_read_features build)
  if(NOT MIVORA_PLATFORM_DIR)
    set(MIVORA_PLATFORM_DIR ${PROJECT_SOURCE_DIR}/platform)
  endif()
  set(file ${MIVORA_PLATFORM_DIR}/${build}/features.cmake)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "platform/${build}/features.cmake is missing: a bindings set says what it has there")
  endif()
  include(${file})
  set(defines ${FEATURE_PLATFORM_DEFINE}=1)
  foreach(feature IN LISTS MIVORA_FEATURES)
    if(NOT DEFINED FEATURE_${feature})
      message(FATAL_ERROR "platform/${build}/features.cmake does not say FEATURE_${feature}")
    endif()
    set(MIVORA_${feature}_${build} ${FEATURE_${feature}} PARENT_SCOPE)
  endforeach()
  foreach(feature IN LISTS MIVORA_HEADER_FEATURES)
    list(APPEND defines MIVORA_FEATURE_${feature}=${FEATURE_${feature}})
  endforeach()
  set(MIVORA_FEATURE_DEFINES_${build} ${defines} PARENT_SCOPE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
endfunction()
