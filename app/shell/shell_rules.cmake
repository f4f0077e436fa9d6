# The main window's display rules that need no window (host and Windows): the status display,
# the device event flags and the notification popups' contents and places.
add_library(lumo_shell_rules STATIC
  ${CMAKE_CURRENT_LIST_DIR}/status_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device_flags.cpp
  ${CMAKE_CURRENT_LIST_DIR}/popup_layout.cpp)
target_include_directories(lumo_shell_rules PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(lumo_shell_rules PUBLIC lumo_protocol)
lumo_warnings(lumo_shell_rules)
lumo_add_gtest(shell_rules_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/shell_rules_test.cpp LIBS lumo_shell_rules)
