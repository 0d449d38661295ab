# Install rules and packages: a ZIP for Windows hosts; a .deb and a .tar.gz
# for Linux hosts, with a CMake package and a pkg-config file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

target_include_directories(RavoFax INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
install(TARGETS RavoFax EXPORT RavoFaxTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/RavoFax.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The documents at the top of the ZIP, in the documentation folder on Linux.
if(WIN32)
  set(RAVOFAX_DOC_INSTALL_DIR .)
  set(RAVOFAX_BINDINGS_INSTALL_DIR bindings)
else()
  set(RAVOFAX_DOC_INSTALL_DIR ${CMAKE_INSTALL_DOCDIR})
  set(RAVOFAX_BINDINGS_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/RavoFax/bindings)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${RAVOFAX_DOC_INSTALL_DIR} RENAME README)
install(FILES ${PROJECT_SOURCE_DIR}/docs/guide.md ${PROJECT_SOURCE_DIR}/docs/json.md DESTINATION ${RAVOFAX_DOC_INSTALL_DIR})
# The bindings for hosts that are not C: one source file each, copied into the host.
install(FILES ${PROJECT_SOURCE_DIR}/bindings/dotnet/RavoFax.cs DESTINATION ${RAVOFAX_BINDINGS_INSTALL_DIR}/dotnet)
install(FILES ${PROJECT_SOURCE_DIR}/bindings/python/ravofax.py DESTINATION ${RAVOFAX_BINDINGS_INSTALL_DIR}/python)

# The stand-in and its sample lumio.conf: beside ravofax.exe in the ZIP (the
# command's last fallback), in a folder of its own under lib/ on Linux, which
# the command finds relative to itself so an unpacked tarball works anywhere.
if(TARGET lumio_standin)
  if(WIN32)
    set(RAVOFAX_STANDIN_INSTALL_DIR ${CMAKE_INSTALL_BINDIR})
  else()
    set(RAVOFAX_STANDIN_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/ravofax/standin)
  endif()
  install(TARGETS lumio_standin
    RUNTIME DESTINATION ${RAVOFAX_STANDIN_INSTALL_DIR}
    LIBRARY DESTINATION ${RAVOFAX_STANDIN_INSTALL_DIR})
  install(FILES ${PROJECT_SOURCE_DIR}/faxlib/lumio.conf DESTINATION ${RAVOFAX_STANDIN_INSTALL_DIR})
  if(TARGET ravofax AND NOT WIN32)
    file(RELATIVE_PATH RAVOFAX_STANDIN_RELDIR ${CMAKE_INSTALL_FULL_BINDIR}
      ${CMAKE_INSTALL_PREFIX}/${RAVOFAX_STANDIN_INSTALL_DIR})
    target_compile_definitions(ravofax PRIVATE RAVOFAX_STANDIN_RELDIR="${RAVOFAX_STANDIN_RELDIR}")
  endif()
endif()
if(TARGET ravofax AND NOT WIN32)
  # The command finds libRavoFax.so wherever the tree is unpacked, and beside
  # itself in the build tree. One run path for both: the one CMake would
  # rewrite at install time is padded with an empty element, which the
  # loader reads as the current directory.
  file(RELATIVE_PATH RAVOFAX_BIN_TO_LIB ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
  set_target_properties(ravofax PROPERTIES BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "$ORIGIN/${RAVOFAX_BIN_TO_LIB}:$ORIGIN")
endif()

if(WIN32)
  install(FILES ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/RavoFax.lib DESTINATION ${CMAKE_INSTALL_LIBDIR})
else()
  install(EXPORT RavoFaxTargets NAMESPACE RavoFax:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/RavoFax)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/RavoFaxConfig.cmake.in
    ${CMAKE_BINARY_DIR}/RavoFaxConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/RavoFax)
  write_basic_package_version_file(${CMAKE_BINARY_DIR}/RavoFaxConfigVersion.cmake COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_BINARY_DIR}/RavoFaxConfig.cmake ${CMAKE_BINARY_DIR}/RavoFaxConfigVersion.cmake
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/RavoFax)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/ravofax.pc.in ${CMAKE_BINARY_DIR}/ravofax.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/ravofax.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()

set(CPACK_PACKAGE_NAME RavoFax)
set(CPACK_PACKAGE_VENDOR RavoFax)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "RavoFax developers <dev@ravofax.local>")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR "DEB;TGZ")
  set(CPACK_SYSTEM_NAME linux-x86_64)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  # The command downloads with libcurl; the stand-in keeps its state with the
  # system's SQLite, reads documents and serves them through Debian's libraries.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libstdc++6, libc6, libcurl4, libsqlite3-0, libqpdf29, libtiff6, libcpp-httplib0.11")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  # The .deb installs under /usr; the tarball unpacks to bin/, lib/, include/.
  configure_file(${PROJECT_SOURCE_DIR}/cmake/CPackOptions.cmake.in ${CMAKE_BINARY_DIR}/CPackOptions.cmake @ONLY)
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackOptions.cmake)
endif()
set(CPACK_PACKAGE_FILE_NAME RavoFax-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
include(CPack)
