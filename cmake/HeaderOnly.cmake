# Header-only libraries from the Debian packages, usable by both targets: a
# folder of links to just their headers, so the cross build never sees the
# build machine's /usr/include.
function(ravofax_header_only target)
  set(dir ${CMAKE_BINARY_DIR}/header-only)
  file(MAKE_DIRECTORY ${dir})
  foreach(h ${ARGN})
    if(NOT EXISTS /usr/include/${h})
      message(FATAL_ERROR "/usr/include/${h} is missing: run scripts/setup")
    endif()
    if(NOT EXISTS ${dir}/${h})
      file(CREATE_LINK /usr/include/${h} ${dir}/${h} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} SYSTEM PRIVATE ${dir})
endfunction()
