# Device protocol messages (portable): request layouts, answer handling, card state.
# Built in the host and win64 trees; shared by the program, the modem simulator and the fuzzer.
set(LUMO_DEVPROTO_MSGS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/proto_requests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/proto_answers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/proto_pin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/proto_records.cpp
  ${CMAKE_CURRENT_LIST_DIR}/card_state.cpp)
# They are part of the link's portable library; lumo_devproto_msgs names that library too.
target_sources(lumo_devproto PRIVATE ${LUMO_DEVPROTO_MSGS_SOURCES})
add_library(lumo_devproto_msgs INTERFACE)
target_link_libraries(lumo_devproto_msgs INTERFACE lumo_devproto)

lumo_add_gtest(proto_msgs_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/proto_requests_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/proto_answers_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/proto_pin_test.cpp
  LIBS lumo_devproto_msgs)

if(LUMO_TARGET STREQUAL "host" AND LUMO_FUZZ)
  # The handling is compiled into the fuzzer itself, so that its branches guide the search.
  add_executable(answer_fuzz ${CMAKE_CURRENT_LIST_DIR}/fuzz/answer_fuzz.cpp ${LUMO_DEVPROTO_MSGS_SOURCES})
  target_include_directories(answer_fuzz PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_compile_options(answer_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_options(answer_fuzz PRIVATE -fsanitize=fuzzer)
  lumo_warnings(answer_fuzz)
  # A short run on every test pass; longer runs by hand.
  add_test(NAME answer_fuzz_smoke COMMAND answer_fuzz -runs=200000 -seed=1)
endif()

if(LUMO_TARGET STREQUAL "win64")
  # Finding the modem's ports (Windows).
  add_library(lumo_devport STATIC ${CMAKE_CURRENT_LIST_DIR}/port_discovery.cpp)
  target_link_libraries(lumo_devport PUBLIC lumo_devproto_msgs)
  lumo_warnings(lumo_devport)

  # These tests write the serial-port device map and the driver setup's record, which other
  # tests of the prefix use too.
  add_executable(port_discovery_test ${CMAKE_CURRENT_LIST_DIR}/tests/port_discovery_test.cpp)
  target_link_libraries(port_discovery_test PRIVATE lumo_devport ${LUMO_GTEST_MAIN})
  lumo_warnings(port_discovery_test)
  gtest_discover_tests(port_discovery_test DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       TEST_LIST port_discovery_cases PROPERTIES TIMEOUT 120)
  # Two locks: a list value, which the discovery's own properties cannot carry.
  set(locks ${CMAKE_CURRENT_BINARY_DIR}/port_discovery_locks.cmake)
  file(WRITE ${locks} "foreach(t IN LISTS port_discovery_cases)\n"
                      "  set_tests_properties(\${t} PROPERTIES RESOURCE_LOCK \"serialcomm;qdrkey\")\n"
                      "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${locks})
endif()
