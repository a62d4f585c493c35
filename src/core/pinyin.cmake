# Pinyin tables of THzSpell, generated at build time from the Unihan readings
# of Debian's unicode-data package and the C library's GBK code page.
set(KELVO_UNIHAN_READINGS /usr/share/unicode/Unihan_Readings.txt.bz2 CACHE FILEPATH
  "Unihan_Readings.txt.bz2 (package unicode-data)")
add_executable(kelvo_pinyingen ${CMAKE_CURRENT_LIST_DIR}/pinyingen/pinyingen.cpp)
set_target_properties(kelvo_pinyingen PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
set(KELVO_PINYIN_TABLES ${CMAKE_CURRENT_BINARY_DIR}/pinyin_tables.cpp)
add_custom_command(OUTPUT ${KELVO_PINYIN_TABLES}
  COMMAND kelvo_pinyingen ${KELVO_UNIHAN_READINGS} ${KELVO_PINYIN_TABLES}
  DEPENDS kelvo_pinyingen ${KELVO_UNIHAN_READINGS} ${CMAKE_CURRENT_LIST_DIR}/pinyin_syllables.inc
  COMMENT "Generating pinyin tables"
  VERBATIM)
# The tables are a target of their own that the core takes the object of. As
# a source of the core itself, their generation waited for every library the
# core links (CMake makes a target's own custom commands wait for them: the
# base library's whole batch), and every compile of every target waited for
# the generation.
add_library(kelvo_pinyin OBJECT ${KELVO_PINYIN_TABLES})
target_sources(kelvo_core PRIVATE $<TARGET_OBJECTS:kelvo_pinyin>)
