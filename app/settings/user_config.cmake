# The settings object: folders, the settings blocks in the registry profile, login and user data,
# the settings the modem keeps. Windows only (registry, data protection).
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
