# SPDX-License-Identifier: MIT
# A bindings set's features read as the configuration reads them, for the test of a set that leaves one
# unsaid: cmake -DMIVORA_PLATFORM_DIR=DIR -DBUILD=NAME -DFEATURES=FILE -P read_features.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/features.cmake)
mivora_read_features(${BUILD})
message(STATUS "${BUILD}: every feature said")
