# The Fluent files are compiled into the program: a generated source holds
# each `i18n/<language>/tarnwick.ftl` as bytes, in a table sorted by path.
file(GLOB tarnwick_ftl_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*/tarnwick.ftl)
set(tarnwick_ftl_source ${CMAKE_CURRENT_BINARY_DIR}/generated/embedded_localizations.cpp)
add_custom_command(
  OUTPUT ${tarnwick_ftl_source}
  COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_CURRENT_LIST_DIR} -DOUT=${tarnwick_ftl_source}
          -P ${CMAKE_CURRENT_LIST_DIR}/embed_files.cmake
  DEPENDS ${tarnwick_ftl_files} ${CMAKE_CURRENT_LIST_DIR}/embed_files.cmake
  COMMENT "Embedding the Fluent files"
  VERBATIM)
target_sources(tarnwick_app PRIVATE ${tarnwick_ftl_source})
