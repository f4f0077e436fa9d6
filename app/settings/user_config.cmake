# The settings object: folders, the settings blocks in the registry profile, login and user data,
# the settings the modem keeps. Windows only (registry, data protection); the simulator's answers
# for these requests are tested in tools/modemsim.
if(NOT LUMO_TARGET STREQUAL "win64")
  return()
endif()

add_library(lumo_userconfig STATIC
  ${CMAKE_CURRENT_LIST_DIR}/user_config.cpp
  ${CMAKE_CURRENT_LIST_DIR}/secret_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/user_login.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lock_code.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lock_dialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pin_prompts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pin_dialogs.cpp)
target_include_directories(lumo_userconfig PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${LUMO_ROOT}/app/shell
  ${LUMO_ROOT}/app/res)
target_link_libraries(lumo_userconfig PUBLIC lumo_afx lumo_messaging lumo_protocol lumo_shell_text crypt32)
lumo_warnings(lumo_userconfig)

lumo_add_gtest(user_config_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/user_config_test.cpp
  LIBS lumo_userconfig)

# The lock code and the card's PIN prompts on the language library's templates, driven by a
# test user on another thread; pictures of the prompts go to screenshots/.
set(lumo_settings_bin ${CMAKE_BINARY_DIR}/bin)
string(REPLACE "/" "\\\\" lumo_settings_win_bin "Z:${lumo_settings_bin}")
lumo_add_gtest(lock_prompts_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/lock_prompts_test.cpp
  LIBS lumo_userconfig lumo_testsupport
  LABELS gui
  TIMEOUT 180)
target_include_directories(lock_prompts_test PRIVATE ${LUMO_ROOT}/platform/afx/tests/win ${CMAKE_CURRENT_LIST_DIR}/tests)
target_compile_definitions(lock_prompts_test PRIVATE LUMO_BIN="${lumo_settings_win_bin}"
  LUMO_SHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
add_dependencies(lock_prompts_test lumo_defres)

# The PIN and PUK prompts end to end: the device link against a modem simulator of its own.
function(lumo_pin_prompts_test)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LUMO_SIMRUN})
  lumo_add_gtest(pin_prompts_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/pin_prompts_test.cpp
    LIBS lumo_testsupport lumo_userconfig lumo_device lumo_settings
    LABELS gui
    TIMEOUT 300
    RESOURCE_LOCK lumo_instance)
  target_include_directories(pin_prompts_test PRIVATE ${LUMO_ROOT}/platform/afx/tests/win
    ${CMAKE_CURRENT_LIST_DIR}/tests ${LUMO_ROOT}/app/device/tests)
  target_compile_definitions(pin_prompts_test PRIVATE LUMO_BIN="${lumo_settings_win_bin}"
    LUMO_SHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
  add_dependencies(pin_prompts_test lumo_defres)
endfunction()
lumo_pin_prompts_test()
