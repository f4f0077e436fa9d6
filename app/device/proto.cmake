# Device protocol messages (portable): request layouts, answer handling, card state.
# Built in the host and win64 trees; shared by the program, the modem simulator and the fuzzer.
add_library(lumo_devproto_msgs STATIC
  ${CMAKE_CURRENT_LIST_DIR}/proto_requests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/proto_answers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/proto_pin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/proto_records.cpp
  ${CMAKE_CURRENT_LIST_DIR}/card_state.cpp)
target_include_directories(lumo_devproto_msgs PUBLIC ${CMAKE_CURRENT_LIST_DIR})
lumo_warnings(lumo_devproto_msgs)

lumo_add_gtest(proto_msgs_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/proto_requests_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/proto_answers_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/proto_pin_test.cpp
  LIBS lumo_devproto_msgs)

if(LUMO_TARGET STREQUAL "host" AND LUMO_FUZZ)
  add_executable(answer_fuzz ${CMAKE_CURRENT_LIST_DIR}/fuzz/answer_fuzz.cpp)
  target_compile_options(answer_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_options(answer_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_libraries(answer_fuzz PRIVATE lumo_devproto_msgs)
  lumo_warnings(answer_fuzz)
endif()
