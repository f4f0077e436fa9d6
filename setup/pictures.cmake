# Pictures of the setup programs are drawn or converted by ImageMagick at build time; the
# programs of the installation medium are built and located here too.
#   lumo_picture(<output file> <ImageMagick arguments...> [DEPENDS files...])
# writes <output file> in the current binary folder; the format follows its extension
# (a "BMP3:" prefix in the arguments is not needed: .bmp outputs are written as 24-bit
# Windows bitmaps).
find_program(LUMO_CONVERT NAMES convert-im6.q16 convert REQUIRED)

function(lumo_picture output)
  cmake_parse_arguments(P "" "" "DEPENDS" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${output})
  set(target ${out})
  if(output MATCHES "\\.bmp$")
    set(target BMP3:${out})
    list(APPEND P_UNPARSED_ARGUMENTS -alpha off -type TrueColor)
  endif()
  add_custom_command(OUTPUT ${out}
    COMMAND ${LUMO_CONVERT} ${P_UNPARSED_ARGUMENTS} ${target}
    DEPENDS ${P_DEPENDS} VERBATIM)
endfunction()

# A program of the installation medium: <name>.exe from <name>.cpp and <name>.rc on its
# library <name>_core (UTF-16), built in the win32 tree only, with a ctest that fails unless
# it is a 32-bit (i686) Windows file.
#   lumo_medium_program(<name>)
function(lumo_medium_program name)
  if(NOT LUMO_TARGET STREQUAL "win32")
    return()
  endif()
  add_executable(${name} WIN32 ${name}.cpp ${name}.rc)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR})
  # The framework's WinMain starts the application object; the framework's text is ANSI.
  set_source_files_properties(${name}.cpp PROPERTIES COMPILE_OPTIONS "-UUNICODE;-U_UNICODE")
  target_link_libraries(${name} PRIVATE ${name}_core lumo_afx_main)
  lumo_warnings(${name})
  find_program(LUMO_OBJDUMP NAMES ${LUMO_MINGW_TRIPLE}-objdump REQUIRED)
  add_test(NAME ${name}_pe32_check COMMAND ${LUMO_OBJDUMP} -f $<TARGET_FILE:${name}>)
  set_tests_properties(${name}_pe32_check PROPERTIES PASS_REGULAR_EXPRESSION "file format pei-i386")
endfunction()

# Where a test of a medium program finds it: in the win32 tree the program of this tree; in
# the win64 tree that of the win32 tree beside it (run under WoW64), as <define>.
#   lumo_medium_program_for_test(<test target> <program> <folder below the tree> <define>)
function(lumo_medium_program_for_test test program folder define)
  if(LUMO_TARGET STREQUAL "win32")
    target_compile_definitions(${test} PRIVATE ${define}="$<TARGET_FILE:${program}>")
    add_dependencies(${test} ${program})
  else()
    get_filename_component(win32_tree ${CMAKE_BINARY_DIR}/../win32 ABSOLUTE)
    target_compile_definitions(${test} PRIVATE ${define}="${win32_tree}/${folder}/${program}.exe")
  endif()
endfunction()

# A driver tool of the setup folder (egret, heron): <name>.exe from <name>.cpp and <name>.rc,
# built in the win64 tree, with its icon <name>.ico drawn from the ImageMagick arguments and
# the driver-setup library it links (how it imports the library's functions).
#   lumo_driver_tool(<name> <driver-setup library> <ImageMagick arguments...>)
function(lumo_driver_tool name library)
  lumo_picture(${name}.ico -size 32x32 xc:none ${ARGN})
  set_source_files_properties(${name}.rc PROPERTIES OBJECT_DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${name}.ico)
  add_executable(${name} WIN32 ${name}.cpp ${name}.rc)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR})
  target_link_libraries(${name} PRIVATE ${library} lumo_setup_common lumo_afx_main)
  lumo_warnings(${name})
endfunction()
