# Header-only libraries from Debian's packages, copied into the build: a
# cross build (Windows, the browser) then takes them without the host's
# whole include folder.
#
#   copy_system_headers(DESTINATION "apt-get install ..." header ...)
function(copy_system_headers destination install_hint)
  foreach(header ${ARGN})
    string(MAKE_C_IDENTIFIER ${header} header_variable)
    find_path(${header_variable}_DIR ${header} PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
    if(NOT ${header_variable}_DIR)
      message(FATAL_ERROR "${header} not found (Debian: ${install_hint})")
    endif()
    get_filename_component(header_folder ${header} DIRECTORY)
    file(COPY ${${header_variable}_DIR}/${header_folder} DESTINATION ${destination})
  endforeach()
endfunction()
