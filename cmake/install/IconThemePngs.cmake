# Build step: writes the icon theme's PNGs of a Windows icon file, one per size the icon
# holds (the deepest entry of each size), as OUTPUT/<w>x<h>/apps/NAME.png.
#   cmake -DICOTOOL=... -DICON=app.ico -DNAME=app -DOUTPUT=dir -DSTAMP=file -P IconThemePngs.cmake
# The folder is made anew, so a size the icon no longer holds is not installed.
foreach(argument ICOTOOL ICON NAME OUTPUT STAMP)
  if(NOT DEFINED ${argument})
    message(FATAL_ERROR "IconThemePngs.cmake needs -D${argument}=...")
  endif()
endforeach()

execute_process(COMMAND ${ICOTOOL} --list ${ICON}
  OUTPUT_VARIABLE listing RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "icotool cannot read ${ICON}: ${errors}")
endif()

# One line per entry: --icon --index=1 --width=16 --height=16 --bit-depth=32 --palette-size=0
set(sizes "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^--icon --index=([0-9]+) --width=([0-9]+) --height=([0-9]+) --bit-depth=([0-9]+)")
    continue()
  endif()
  set(size "${CMAKE_MATCH_2}x${CMAKE_MATCH_3}")
  if(NOT DEFINED depth_${size} OR CMAKE_MATCH_4 GREATER depth_${size})
    set(depth_${size} ${CMAKE_MATCH_4})
    set(index_${size} ${CMAKE_MATCH_1})
  endif()
  list(APPEND sizes ${size})
endforeach()
list(REMOVE_DUPLICATES sizes)
if(NOT sizes)
  message(FATAL_ERROR "${ICON} holds no icon entries")
endif()

file(REMOVE_RECURSE ${OUTPUT})
foreach(size IN LISTS sizes)
  set(png ${OUTPUT}/${size}/apps/${NAME}.png)
  file(MAKE_DIRECTORY ${OUTPUT}/${size}/apps)
  execute_process(COMMAND ${ICOTOOL} --extract --index=${index_${size}} --output=${png} ${ICON}
    RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0 OR NOT EXISTS ${png})
    message(FATAL_ERROR "icotool cannot extract the ${size} icon of ${ICON}: ${errors}")
  endif()
endforeach()
file(TOUCH ${STAMP})
