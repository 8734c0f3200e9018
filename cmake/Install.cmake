# Installing like a desktop program, per user:  cmake --install build --prefix ~/.local
# The program keeps its settings file beside its own file, so it lives in a folder of its own
# that the user can write (lib/orvanta/), with a link in bin/ for the command line; then the
# menu entry naming that link, the icon at every size the program's icon holds, and AppStream
# metadata for software centres. Each installation records what it installed, in the
# program's folder, for scripts/uninstall.sh.
set(ORVANTA_PROGRAM_FOLDER lib/orvanta)
# The component id software centres know the program by (reverse-DNS, as AppStream asks).
set(ORVANTA_APPSTREAM_ID org.orvanta.orvanta)
set(ORVANTA_REPOSITORY_URL "https://orvanta.invalid/orvanta" CACHE STRING
  "Web address of the project's repository: the homepage and screenshot in the AppStream metadata")
set(staging ${PROJECT_BINARY_DIR}/install-staging)

# A system prefix such as /usr/local would leave the program unable to save its settings,
# so a plain `cmake --install build` installs for the user who runs it.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT AND DEFINED ENV{HOME})
  set(CMAKE_INSTALL_PREFIX "$ENV{HOME}/.local" CACHE PATH "Where cmake --install installs" FORCE)
endif()

install(TARGETS orvanta RUNTIME DESTINATION ${ORVANTA_PROGRAM_FOLDER} COMPONENT desktop)

# A relative link, so that the installation works under any prefix (and DESTDIR).
file(MAKE_DIRECTORY ${staging}/bin)
file(CREATE_LINK ../${ORVANTA_PROGRAM_FOLDER}/orvanta ${staging}/bin/orvanta SYMBOLIC)
install(FILES ${staging}/bin/orvanta DESTINATION bin COMPONENT desktop)

# The icon theme's PNGs, made from the program's own icon at build time.
find_program(ORVANTA_ICOTOOL icotool REQUIRED DOC "icotool (Debian package icoutils)")
set(iconSource ${PROJECT_SOURCE_DIR}/resources/orvanta.ico)
set(iconScript ${PROJECT_SOURCE_DIR}/cmake/install/IconThemePngs.cmake)
set(iconStamp ${staging}/icons.stamp)
add_custom_command(OUTPUT ${iconStamp}
  COMMAND ${CMAKE_COMMAND} -DICOTOOL=${ORVANTA_ICOTOOL} -DICON=${iconSource} -DNAME=orvanta
          -DOUTPUT=${staging}/icons/hicolor -DSTAMP=${iconStamp} -P ${iconScript}
  DEPENDS ${iconSource} ${iconScript}
  COMMENT "Making the icon theme's PNGs of orvanta.ico")
add_custom_target(orvanta_icons ALL DEPENDS ${iconStamp})
install(DIRECTORY ${staging}/icons/hicolor DESTINATION share/icons COMPONENT desktop)
# Desktops trust an icon cache in the theme's folder (gtk-update-icon-cache's) only while it
# is newer than that folder: touching the folder makes them look at the new icons.
install(CODE "file(TOUCH_NOCREATE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/icons/hicolor\")"
  COMPONENT desktop)

install(CODE "
  set(TEMPLATE \"${PROJECT_SOURCE_DIR}/resources/orvanta.desktop.in\")
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  set(STAGING \"${staging}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/install/DesktopEntry.cmake\")
" COMPONENT desktop)

# The release's date is the date of the commit built (or SOURCE_DATE_EPOCH's, or today's).
string(TIMESTAMP ORVANTA_RELEASE_DATE "%Y-%m-%d" UTC)
find_package(Git QUIET)
if(GIT_FOUND AND NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%cs
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} RESULT_VARIABLE gitResult
    OUTPUT_VARIABLE commitDate OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(gitResult EQUAL 0 AND commitDate MATCHES "^[0-9]+-[0-9]+-[0-9]+$")
    set(ORVANTA_RELEASE_DATE ${commitDate})
  endif()
endif()
configure_file(${PROJECT_SOURCE_DIR}/resources/orvanta.metainfo.xml.in
  ${staging}/${ORVANTA_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${staging}/${ORVANTA_APPSTREAM_ID}.metainfo.xml DESTINATION share/metainfo
  COMPONENT desktop)

# Last: the record of this installation (install rules run in the order they are given).
install(CODE "
  set(RECORD \"${ORVANTA_PROGRAM_FOLDER}/install_manifest.txt\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/install/RecordInstallation.cmake\")
" COMPONENT desktop)
