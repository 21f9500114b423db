# SPDX-License-Identifier: MIT
# The builds of a platform folder, and each held to what a build states, as the configuration does it:
#   cmake -DMIVORA_PLATFORM_DIR=DIR -P read_features.cmake
cmake_minimum_required(VERSION 3.24)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/features.cmake)
mivora_list_builds(${MIVORA_PLATFORM_DIR} builds)
message(STATUS "builds: ${builds}")
foreach(build IN LISTS builds)
  mivora_read_features(${build})
  message(STATUS "${build}: every feature said and every file there")
endforeach()
