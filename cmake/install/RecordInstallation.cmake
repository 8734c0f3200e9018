# Install step, the last one: writes RECORD (a path under the prefix, set by the caller)
# listing every file this installation put under the prefix, itself included, one path
# relative to the prefix per line; scripts/uninstall.sh removes exactly those. Files listed
# by an earlier installation into the same prefix stay listed, so an update that drops a
# file still removes it at uninstall.
# The manifest's paths leave DESTDIR out; the record is written under it.
set(recordFile "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${RECORD}")
set(files "")
if(EXISTS "${recordFile}")
  file(STRINGS "${recordFile}" files)
endif()
foreach(installed IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  file(RELATIVE_PATH relative "${CMAKE_INSTALL_PREFIX}" "${installed}")
  list(APPEND files "${relative}")
endforeach()
list(APPEND files "${RECORD}")
list(REMOVE_DUPLICATES files)
list(SORT files)
list(JOIN files "\n" text)
file(WRITE "${recordFile}" "${text}\n")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/${RECORD}")
