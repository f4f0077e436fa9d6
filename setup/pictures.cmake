# Pictures of the setup programs are drawn or converted by ImageMagick at build time, and the
# programs of the installation medium are checked to be 32-bit files.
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

# A ctest that fails unless the program is a 32-bit (i686) Windows file.
#   lumo_pe32_check(<target>)
function(lumo_pe32_check target)
  find_program(LUMO_OBJDUMP NAMES ${LUMO_MINGW_TRIPLE}-objdump REQUIRED)
  add_test(NAME ${target}_pe32_check COMMAND ${LUMO_OBJDUMP} -f $<TARGET_FILE:${target}>)
  set_tests_properties(${target}_pe32_check PROPERTIES PASS_REGULAR_EXPRESSION "file format pei-i386")
endfunction()
