# The phone book's dialogs and commands beside its form (Windows): the CSV column mapping and
# the CSV commands, the search dialog, the field choice of copies and moves.
if(LUMO_TARGET STREQUAL "win64")
  add_library(lumo_phonebook_tools STATIC
    ${CMAKE_CURRENT_LIST_DIR}/field_dlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/csv_commands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/search_dlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/select_num_dlg.cpp)
  target_include_directories(lumo_phonebook_tools PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${LUMO_ROOT}/app/res)
  target_link_libraries(lumo_phonebook_tools PUBLIC lumo_phonebook lumo_ui lumo_toolkit)
  lumo_warnings(lumo_phonebook_tools)

  # Each test runs the dialogs on their templates from the language library.
  set(pb_win_bin "Z:${CMAKE_BINARY_DIR}/bin")
  string(REPLACE "/" "\\\\" pb_win_bin "${pb_win_bin}")
  foreach(source IN ITEMS csv_commands_test search_dlg_test select_num_dlg_test)
    set(name phonebook_${source})
    lumo_add_gtest(${name}
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/${source}.cpp
      LIBS lumo_phonebook_tools lumo_testsupport
      LABELS gui
      RESOURCE_LOCK screen)
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests)
    target_compile_definitions(${name} PRIVATE LUMO_BIN="${pb_win_bin}" LUMO_SHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
    add_dependencies(${name} lumo_defres)
  endforeach()
endif()
