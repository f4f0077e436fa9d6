# Pictures of the setup programs are drawn or converted by ImageMagick at build time.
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
