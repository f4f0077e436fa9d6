# The message forms (Windows): the compose form and the inbox, tab forms of the main window, and
# the compose form's pickers.
if(LUMO_TARGET STREQUAL "win64")
  add_library(lumo_messaging_forms STATIC ${CMAKE_CURRENT_LIST_DIR}/form_sms.cpp
                                          ${CMAKE_CURRENT_LIST_DIR}/form_inbox.cpp
                                          ${CMAKE_CURRENT_LIST_DIR}/picker_dlgs.cpp
                                          ${CMAKE_CURRENT_LIST_DIR}/messaging_host.cpp)
  target_include_directories(lumo_messaging_forms PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${LUMO_ROOT}/app/res)
  target_link_libraries(lumo_messaging_forms PUBLIC lumo_ui lumo_messaging lumo_logs lumo_toolkit)
  lumo_warnings(lumo_messaging_forms)

  # The inbox and the pickers on real windows (Xvfb): boxes, names, preview, sorting, the
  # pickers' lists and files. Screenshots of each.
  lumo_add_gtest(inbox_form_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/inbox_form_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/inbox_form_test.rc
    LIBS lumo_messaging_forms
    LABELS gui
    RESOURCE_LOCK screen)
  target_compile_definitions(inbox_form_test PRIVATE LUMO_SHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
  target_include_directories(inbox_form_test PRIVATE ${LUMO_ROOT}/app/res)
endif()
