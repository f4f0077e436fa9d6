# The user's session against the modem simulator: login, registration, the start-up queries,
# saving at a change of user and at exit. It creates the program's single-instance section, so it
# takes the lock of the tests that start the program.
function(lumo_user_session_test)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LUMO_SIMRUN})
  lumo_add_gtest(user_session_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/user_session_test.cpp
    LIBS lumo_testsupport lumo_shell
    LABELS gui
    TIMEOUT 300
    RESOURCE_LOCK lumo_instance)
  target_include_directories(user_session_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests
    ${LUMO_ROOT}/platform/afx/tests/win)
  target_compile_definitions(user_session_test PRIVATE LUMO_BIN="${win_bin}"
    LUMO_SHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
  add_dependencies(user_session_test lumo_defres)
endfunction()
lumo_user_session_test()
