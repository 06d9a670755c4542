# The version lives in project(VERSION) alone. Everything that shows it takes
# it from the files made here:
#   vantelix_version.h    for C++ sources and .rc files (target vantelix_version)
#   vantelix-version.sh   for the scripts, sourced from the build folder
# The short form shown to users is the major number and the minor number as
# two digits: 1.5.0.0 is "1.05".
if(PROJECT_VERSION_MINOR GREATER 99)
  message(FATAL_ERROR "the minor version ${PROJECT_VERSION_MINOR} does not fit the two-digit short form")
endif()
foreach(part MAJOR MINOR PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    set(PROJECT_VERSION_${part} 0)
  endif()
endforeach()
if(PROJECT_VERSION_MINOR LESS 10)
  set(VANTELIX_VERSION_SHORT ${PROJECT_VERSION_MAJOR}.0${PROJECT_VERSION_MINOR})
else()
  set(VANTELIX_VERSION_SHORT ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
endif()
set(VANTELIX_VERSION_TEXT
  ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${PROJECT_VERSION_TWEAK})
set(VANTELIX_WINDOW_TITLE "Vantelix v${VANTELIX_VERSION_SHORT}")
set(VANTELIX_PACKAGE_NAME Vantelix-${VANTELIX_VERSION_SHORT}-win64)

set(VANTELIX_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/vantelix_version.h.in ${VANTELIX_GENERATED_DIR}/vantelix_version.h @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/vantelix-version.sh.in ${PROJECT_BINARY_DIR}/vantelix-version.sh @ONLY)

# The version header and the version record any .rc file can include.
add_library(vantelix_version INTERFACE)
target_include_directories(vantelix_version INTERFACE ${VANTELIX_GENERATED_DIR} ${PROJECT_SOURCE_DIR}/resources)
set(VANTELIX_VERSION_RC_DEPENDS
  ${VANTELIX_GENERATED_DIR}/vantelix_version.h ${PROJECT_SOURCE_DIR}/resources/version_record.rc2)

# Gives a Windows executable its version record: the file name, description
# and version that Explorer shows. Does nothing in the native build.
#   vantelix_add_version_record(vantelix-pack "vantelix-pack: packs a CSV table into Vantelix.bin")
function(vantelix_add_version_record target description)
  if(NOT WIN32)
    return()
  endif()
  set(VANTELIX_RECORD_NAME ${target})
  set(VANTELIX_RECORD_DESCRIPTION ${description})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version_record.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  target_link_libraries(${target} PRIVATE vantelix_version)
  # CMake tracks no dependencies of .rc files; name them here.
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${VANTELIX_VERSION_RC_DEPENDS}")
endfunction()
