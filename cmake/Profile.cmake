# Chooses the built-in service settings (the profile) at configure time and checks their form.
#   -DTARNWICK_PROFILE=sandbox              profiles/sandbox.json
#   -DTARNWICK_PROFILE_FILE=/path/to.json   any file of the same shape (wins over the name); the
#                                           only way to the production profile, whose real salt
#                                           and keys are kept outside the repository
include(${CMAKE_CURRENT_LIST_DIR}/ProfileCheck.cmake)

set(TARNWICK_PROFILE "sandbox" CACHE STRING "Built-in service settings: sandbox, or production with TARNWICK_PROFILE_FILE")
set(TARNWICK_PROFILE_FILE "" CACHE FILEPATH "Path of a profile JSON file; overrides TARNWICK_PROFILE")

if(TARNWICK_PROFILE_FILE)
    set(_profile_path "${TARNWICK_PROFILE_FILE}")
elseif(TARNWICK_PROFILE STREQUAL "production")
    message(FATAL_ERROR "The production profile's salt and keys are not kept in the repository: copy "
                        "profiles/production.template.json outside it, fill in the real values and configure with "
                        "-DTARNWICK_PROFILE_FILE=/path/to/production.json")
else()
    set(_profile_path "${CMAKE_SOURCE_DIR}/profiles/${TARNWICK_PROFILE}.json")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_profile_path}")
tarnwick_check_profile("${_profile_path}" TARNWICK_PROFILE_NAME)

set(TARNWICK_PROFILE_PATH "${_profile_path}")
message(STATUS "Tarnwick profile: ${TARNWICK_PROFILE_NAME} (${_profile_path})")
