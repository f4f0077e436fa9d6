# Builds a language resource library: a resource-only DLL (no code, no entry point) from a
# resource script, named <name>.KVX.
#   lumo_add_kvx(target SCRIPT file.rc NAME DEFRES DIRECTORY dir [INCLUDES dirs...] [DEPENDS files...])
include_guard(GLOBAL)
enable_language(RC)

function(lumo_add_kvx target)
  cmake_parse_arguments(K "" "SCRIPT;NAME;DIRECTORY" "INCLUDES;DEPENDS" ${ARGN})
  add_library(${target} SHARED ${K_SCRIPT})
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME ${K_NAME} SUFFIX ".KVX"
    LINKER_LANGUAGE C
    RUNTIME_OUTPUT_DIRECTORY ${K_DIRECTORY}
    ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  target_include_directories(${target} PRIVATE ${LUMO_ROOT}/app/res ${K_INCLUDES})
  # No code and no entry point: loading the library runs nothing.
  target_link_options(${target} PRIVATE -nostdlib -Wl,--entry,0)
  if(K_DEPENDS)
    set_source_files_properties(${K_SCRIPT} PROPERTIES OBJECT_DEPENDS "${K_DEPENDS}")
  endif()
endfunction()
