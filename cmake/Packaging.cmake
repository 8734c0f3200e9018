# Release archives (cpack; scripts/package.sh makes both): the program with a read-me, for
# copying anywhere. orvanta-<version>-linux-<machine>.tar.gz holds the Linux program and the
# README; orvanta-<version>-win32.zip the 32-bit Windows program and a short read-me. Their
# contents are the `archive` component, which a plain `cmake --install` leaves out.
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(platform win32)
  # Notepad on older Windows reads a text file without a byte-order mark in the ANSI code page.
  file(READ ${PROJECT_SOURCE_DIR}/resources/readme-windows.txt readme)
  string(ASCII 239 187 191 byteOrderMark)
  file(WRITE ${PROJECT_BINARY_DIR}/archive-staging/readme-lf.txt "${byteOrderMark}${readme}")
  configure_file(${PROJECT_BINARY_DIR}/archive-staging/readme-lf.txt
    ${PROJECT_BINARY_DIR}/archive-staging/readme.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/archive-staging/readme.txt DESTINATION .
    COMPONENT archive EXCLUDE_FROM_ALL)
else()
  set(CPACK_GENERATOR TGZ)
  set(platform linux-${CMAKE_SYSTEM_PROCESSOR})
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . COMPONENT archive EXCLUDE_FROM_ALL)
endif()
install(TARGETS orvanta RUNTIME DESTINATION . COMPONENT archive EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME orvanta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME orvanta-${PROJECT_VERSION}-${platform})
# Build folder, project name, component, folder in the archive.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};archive;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
