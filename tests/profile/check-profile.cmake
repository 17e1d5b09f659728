# Checks one profile file as a configure does: cmake -DPROFILE=<file> -P check-profile.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ProfileCheck.cmake)
tarnwick_check_profile("${PROFILE}" name)
message(STATUS "Profile accepted: ${name}")
