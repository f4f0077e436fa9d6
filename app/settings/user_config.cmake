# The settings object: folders, the settings blocks in the registry profile, login and user data,
# the settings the modem keeps. Windows only (registry, data protection); the simulator's answers
# for these requests are tested in the host tree.
if(TARGET modemsim AND LUMO_TARGET STREQUAL "host")
  set(sim ${LUMO_ROOT}/tools/modemsim)
  lumo_add_gtest(modemsim_user_test
    SOURCES ${sim}/tests/user_handlers_test.cpp ${sim}/modem.cpp ${sim}/control.cpp ${sim}/handlers_user.cpp
    LIBS lumo_devproto lumo_devproto_msgs)
  target_include_directories(modemsim_user_test PRIVATE ${sim})
endif()

if(NOT LUMO_TARGET STREQUAL "win64")
  return()
endif()

add_library(lumo_userconfig STATIC
  ${CMAKE_CURRENT_LIST_DIR}/user_config.cpp
  ${CMAKE_CURRENT_LIST_DIR}/secret_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/user_login.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device_options.cpp)
target_include_directories(lumo_userconfig PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${LUMO_ROOT}/app/shell)
target_link_libraries(lumo_userconfig PUBLIC lumo_afx lumo_messaging lumo_devproto_msgs crypt32)
lumo_warnings(lumo_userconfig)

lumo_add_gtest(user_config_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/user_config_test.cpp
  LIBS lumo_userconfig)
