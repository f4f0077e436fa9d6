# Shared build settings and helpers for all three build trees.
include(GoogleTest)

set(LUMO_ROOT ${CMAKE_SOURCE_DIR})

# Warnings are errors in our own code; call this on each of our targets.
function(lumo_warnings target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Werror -Wno-unused-parameter>
    $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra -Werror -Wno-unused-parameter>)
endfunction()

if(LUMO_TARGET STREQUAL "host")
  option(LUMO_SANITIZE "Build host code with ASan and UBSan" ON)
  if(LUMO_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
  endif()
  find_package(GTest REQUIRED)
  set(LUMO_GTEST_MAIN GTest::gtest_main GTest::gmock)
  # libFuzzer targets need clang; they are built only when the host compiler is clang.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(LUMO_FUZZ ON)
  else()
    set(LUMO_FUZZ OFF)
  endif()
else()
  # Windows files are linked statically so they run under Wine and on Windows without
  # the mingw runtime DLLs beside them.
  add_compile_definitions(WINVER=0x0601 _WIN32_WINNT=0x0601 _WIN32_IE=0x0700)
  add_link_options(-static -static-libgcc -static-libstdc++)
  set(LUMO_DEPS_PREFIX ${LUMO_ROOT}/build/deps/${LUMO_MINGW_TRIPLE})

  # googletest, built for mingw from the sources Debian's googletest package installs.
  if(EXISTS /usr/src/googletest/CMakeLists.txt)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL)
    set(LUMO_GTEST_MAIN gtest_main gmock)
  endif()

  # libpng and zlib (static): the toolkit's image loading.
  add_library(lumo_png INTERFACE)
  target_include_directories(lumo_png INTERFACE ${LUMO_DEPS_PREFIX}/include)
  target_link_libraries(lumo_png INTERFACE ${LUMO_DEPS_PREFIX}/lib/libpng16.a z)

  # Windows programs run through Wine: ctest and add_custom_command use this runner.
  set(LUMO_WINEPREFIX ${CMAKE_BINARY_DIR}/wine)
  set(LUMO_SHIM ${LUMO_ROOT}/build/host/tools/ptyshim/libptyshim.so CACHE FILEPATH "pty shim preloaded into Wine")
  # The runner puts each program on a Wine desktop of its own through this launcher (tools/wine).
  set(LUMO_DESKRUN ${CMAKE_BINARY_DIR}/deskrun.exe)
  # What each prefix gets when it is made (window frames, font replacements).
  set(LUMO_PREFIX_REG ${LUMO_ROOT}/tools/wine/prefix.reg)
  # The win32 tree's programs run in a 32-bit prefix of their own, as on 32-bit Windows.
  set(runner winerun.in)
  if(LUMO_TARGET STREQUAL "win32")
    set(runner winerun32.in)
  endif()
  configure_file(${LUMO_ROOT}/tools/wine/${runner} ${CMAKE_BINARY_DIR}/winerun @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/winerun)
  # A test's claim on a prefix of its own: one slot of the ctest resource "wineprefix", which
  # winerun turns into the slot's prefix (tools/wine/winerun.in).
  set(LUMO_OWN_PREFIX RESOURCE_GROUPS wineprefix:1)
endif()

# A gtest executable whose cases ctest discovers when it runs (under Wine for Windows builds).
#   lumo_add_gtest(name SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS gui] [TIMEOUT s]
#                  [RESOURCE_LOCK name])
# RESOURCE_LOCK names the shared state the cases use (the program's single-instance objects and
# registry key, the driver setup's record, the clipboard...). In the win64 tree each such case runs
# in a Wine prefix of its own for its whole run (LUMO_OWN_PREFIX: one of the prefixes tools/test.sh
# makes, handed out by ctest), so that nothing it shares is seen by another test and such cases
# still run side by side; in the win32 tree they hold the lock and run one at a time.
function(lumo_add_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT;RESOURCE_LOCK" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} ${LUMO_GTEST_MAIN})
  lumo_warnings(${name})
  if(WIN32)
    # Test support for windows: message boxes and modal dialogs, screenshots.
    target_include_directories(${name} PRIVATE ${LUMO_ROOT}/platform/afx/tests/win)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(props TIMEOUT ${T_TIMEOUT})
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  if(T_RESOURCE_LOCK AND LUMO_TARGET STREQUAL "win64")
    list(APPEND props ${LUMO_OWN_PREFIX})
  elseif(T_RESOURCE_LOCK)
    list(APPEND props RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES ${props})
endfunction()
