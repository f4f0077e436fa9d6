# The message forms (Windows): the compose form and the inbox, tab forms of the main window.
if(LUMO_TARGET STREQUAL "win64")
  add_library(lumo_messaging_forms STATIC ${CMAKE_CURRENT_LIST_DIR}/form_sms.cpp
                                          ${CMAKE_CURRENT_LIST_DIR}/form_inbox.cpp)
  target_include_directories(lumo_messaging_forms PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${LUMO_ROOT}/app/res)
  target_link_libraries(lumo_messaging_forms PUBLIC lumo_ui)
  lumo_warnings(lumo_messaging_forms)
endif()
