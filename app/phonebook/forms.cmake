# The phone-book form and the contact dialog (Windows): a tab form of the main window.
if(LUMO_TARGET STREQUAL "win64")
  add_library(lumo_phonebook_form STATIC ${CMAKE_CURRENT_LIST_DIR}/form_phonebook.cpp
    ${CMAKE_CURRENT_LIST_DIR}/form_phonebook_groups.cpp
    ${CMAKE_CURRENT_LIST_DIR}/phonebook_add_dlg.cpp)
  target_include_directories(lumo_phonebook_form PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${LUMO_ROOT}/app/res)
  target_link_libraries(lumo_phonebook_form PUBLIC lumo_ui lumo_toolkit lumo_phonebook lumo_phonebook_tools comctl32)
  lumo_warnings(lumo_phonebook_form)
endif()
