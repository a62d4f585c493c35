# The empty database shipped in the program's Data folder is built from the
# schema steps on every build that changes them; it is never committed.
add_executable(kelvo_makedb ${CMAKE_SOURCE_DIR}/tools/makedb.cpp)
target_link_libraries(kelvo_makedb PRIVATE kelvo_core)
set_target_properties(kelvo_makedb PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
set(KELVO_SHIPPED_DB ${KELVO_OUTPUT_DIR}/Data/kelvojxc.db)
add_custom_command(OUTPUT ${KELVO_SHIPPED_DB}
  COMMAND kelvo_makedb ${KELVO_SHIPPED_DB}
  DEPENDS kelvo_makedb ${KELVO_SCHEMA_FILES}
  COMMENT "Building the shipped database Data/kelvojxc.db"
  VERBATIM)
add_custom_target(kelvo_shipped_db ALL DEPENDS ${KELVO_SHIPPED_DB})

# The generator of the schema step that ships the document templates; built
# on demand only (cmake --build <dir> --target kelvo_maketemplates).
add_executable(kelvo_maketemplates EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tools/maketemplates.cpp)
target_link_libraries(kelvo_maketemplates PRIVATE kelvo_report)
set_target_properties(kelvo_maketemplates PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
