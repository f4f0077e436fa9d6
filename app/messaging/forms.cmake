# The message forms (Windows): the compose form and the inbox, tab forms of the main window, and
# the compose form's dialogs.
if(LUMO_TARGET STREQUAL "win64")
  add_library(lumo_messaging_forms STATIC ${CMAKE_CURRENT_LIST_DIR}/form_sms.cpp
                                          ${CMAKE_CURRENT_LIST_DIR}/sms_dialogs.cpp
                                          ${CMAKE_CURRENT_LIST_DIR}/form_inbox.cpp)
  target_include_directories(lumo_messaging_forms PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${LUMO_ROOT}/app/res)
  target_link_libraries(lumo_messaging_forms PUBLIC lumo_ui lumo_toolkit lumo_messaging)
  lumo_warnings(lumo_messaging_forms)
endif()

# The compose form in the main window against the modem simulator (Wine, its own simulator).
if(LUMO_TARGET STREQUAL "win64" AND TARGET lumo_shell)
  function(lumo_compose_send_test)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${LUMO_SIMRUN})
    # Paths as the test sees them under Wine (drive Z: is the root of the Linux file system).
    string(REPLACE "/" "\\\\" bin "${CMAKE_BINARY_DIR}/bin")
    set(win_bin "Z:${bin}")
    lumo_add_gtest(compose_send_test
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/compose_send_test.cpp ${LUMO_ROOT}/app/device/tests/sim_client.cpp
      LIBS lumo_shell
      LABELS gui
      TIMEOUT 300
      RESOURCE_LOCK lumo_instance)
    target_include_directories(compose_send_test PRIVATE ${LUMO_ROOT}/app/shell/tests ${LUMO_ROOT}/app/device/tests)
    target_compile_definitions(compose_send_test PRIVATE LUMO_BIN="${win_bin}"
      LUMO_SHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
    add_dependencies(compose_send_test lumo_defres)
  endfunction()
  lumo_compose_send_test()
endif()
