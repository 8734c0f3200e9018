# orvanta_embed_resources(TARGET target FILES f1 f2 ...): compiles the files into the
# target as a table of named byte arrays, looked up with forms::FindResource("name").
function(orvanta_embed_resources)
  cmake_parse_arguments(ARG "" "TARGET" "FILES" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}_resources.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} "-DFILES=${ARG_FILES}"
            -P ${PROJECT_SOURCE_DIR}/cmake/GenerateResources.cmake
    DEPENDS ${ARG_FILES} ${PROJECT_SOURCE_DIR}/cmake/GenerateResources.cmake
    COMMENT "Embedding resources into ${ARG_TARGET}"
    VERBATIM)
  # The lookup goes with the table, into the program that has the resources.
  target_sources(${ARG_TARGET} PRIVATE ${out} ${PROJECT_SOURCE_DIR}/forms/Resources.cpp)
endfunction()
