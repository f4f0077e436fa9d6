# The busy state's rules (portable, host and Windows).
add_library(lumo_busy STATIC ${CMAKE_CURRENT_LIST_DIR}/busy_state.cpp)
target_include_directories(lumo_busy PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(lumo_busy PUBLIC lumo_protocol)
lumo_warnings(lumo_busy)
lumo_add_gtest(busy_state_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/busy_state_test.cpp LIBS lumo_busy)
