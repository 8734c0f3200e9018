# Install step: the menu entry, with the command of this installation. The prefix is known
# only now (cmake --install --prefix), so the entry is made here rather than at configure
# time. Expects TEMPLATE (the entry with @ORVANTA_DESKTOP_EXEC@ and @PROJECT_VERSION@),
# PROJECT_VERSION and STAGING (a folder in the build tree); the caller sets them before
# including this file.

# The Exec value for a program path: always quoted, with the characters the desktop entry
# specification reserves inside quotes escaped, then every backslash escaped once more as
# the value is a string, and a percent sign doubled so it is no field code.
function(orvanta_desktop_exec_value path result)
  if(path MATCHES "[\n\r\t]")
    message(FATAL_ERROR "a menu entry cannot name a program path with control characters: ${path}")
  endif()
  string(REPLACE "\\" "\\\\" quoted "${path}")
  string(REPLACE "\"" "\\\"" quoted "${quoted}")
  string(REPLACE "`" "\\`" quoted "${quoted}")
  string(REPLACE "$" "\\$" quoted "${quoted}")
  string(REPLACE "\\" "\\\\" value "\"${quoted}\"")
  string(REPLACE "%" "%%" value "${value}")
  set(${result} "${value}" PARENT_SCOPE)
endfunction()

orvanta_desktop_exec_value("${CMAKE_INSTALL_PREFIX}/bin/orvanta" ORVANTA_DESKTOP_EXEC)
# A folder per prefix: installations into two prefixes at once do not share the file.
string(MD5 prefixKey "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
configure_file("${TEMPLATE}" "${STAGING}/desktop-${prefixKey}/orvanta.desktop" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE
  FILES "${STAGING}/desktop-${prefixKey}/orvanta.desktop")
