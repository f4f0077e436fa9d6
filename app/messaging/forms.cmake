# The message forms (Windows): the compose form and the inbox, tab forms of the main window, and
# the compose form's dialogs and pickers.
if(LUMO_TARGET STREQUAL "win64")
  add_library(lumo_messaging_forms STATIC ${CMAKE_CURRENT_LIST_DIR}/form_sms.cpp
                                          ${CMAKE_CURRENT_LIST_DIR}/sms_dialogs.cpp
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
    LIBS lumo_messaging_forms lumo_testsupport
    LABELS gui
    RESOURCE_LOCK screen)
  target_compile_definitions(inbox_form_test PRIVATE LUMO_SHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/tests/inbox_form_test.rc
                              PROPERTIES OBJECT_DEPENDS "${LUMO_RES_SCRIPTS}")
  # The pictures are drawn with the language library (app/res): its drawing comes first.
  target_include_directories(inbox_form_test PRIVATE ${LUMO_ROOT}/app/res ${CMAKE_BINARY_DIR}/app/res/images)
  add_dependencies(inbox_form_test lumo_defres)
endif()

# The compose form in the main window against the modem simulator (Wine, its own simulator).
if(LUMO_TARGET STREQUAL "win64" AND TARGET lumo_shell)
  function(lumo_compose_send_test)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${LUMO_SIMRUN})
    # Paths as the test sees them under Wine (drive Z: is the root of the Linux file system).
    string(REPLACE "/" "\\\\" bin "${CMAKE_BINARY_DIR}/bin")
    set(win_bin "Z:${bin}")
    lumo_add_gtest(compose_send_test
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/compose_send_test.cpp
      LIBS lumo_testsupport lumo_shell
      LABELS gui
      TIMEOUT 300
      RESOURCE_LOCK lumo_instance)
    target_include_directories(compose_send_test PRIVATE ${LUMO_ROOT}/app/shell/tests)
    target_compile_definitions(compose_send_test PRIVATE LUMO_BIN="${win_bin}"
      LUMO_SHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
    add_dependencies(compose_send_test lumo_defres)
  endfunction()
  lumo_compose_send_test()
endif()
