# Kernel drivers of ours, built two ways from one source:
#   lumo_kernel_driver(name SOURCES ... DEFINITIONS ...)       win64: the real name.sys, plus a
#                                                               ctest check of its PE header and imports
#   lumo_kernel_host_driver(name SOURCES ... DEFINITIONS ...)  host: a static library of the same sources
#                                                               compiled against the kernel host (khost)
get_filename_component(LUMO_KERNEL_DIR ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(LUMO_KERNEL_DIR ${LUMO_KERNEL_DIR} CACHE INTERNAL "platform/kernel")
set(LUMO_DDK_INCLUDE /usr/share/mingw-w64/include/ddk CACHE INTERNAL "mingw-w64 kernel headers")
# The only modules a driver of ours may import from.
set(LUMO_KERNEL_IMPORTS "ntoskrnl.exe;HAL.dll;USBD.SYS;WMILIB.SYS" CACHE INTERNAL "modules a driver may import")

function(lumo_kernel_driver name)
  cmake_parse_arguments(D "" "" "SOURCES;DEFINITIONS" ${ARGN})
  add_library(${name} MODULE ${D_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".sys")
  target_compile_definitions(${name} PRIVATE ${D_DEFINITIONS})
  target_include_directories(${name} SYSTEM PRIVATE ${LUMO_DDK_INCLUDE})
  target_include_directories(${name} PRIVATE ${LUMO_KERNEL_DIR}/include)
  # Kernel code: no red zone (interrupts share the stack), no user-mode stack protector.
  # GCC 12 misreads the gs-relative read of KeGetCurrentThread as an out-of-bounds access.
  target_compile_options(${name} PRIVATE -mno-red-zone -fno-stack-protector -Wno-array-bounds)
  # A native driver whose entry is DriverEntry, linked against the kernel's import libraries only,
  # without symbols or debug sections in the image.
  target_link_options(${name} PRIVATE -nostdlib -nostartfiles -s -Wl,--subsystem,native
                      -Wl,--entry,DriverEntry -Wl,--dynamicbase -Wl,--nxcompat)
  target_link_libraries(${name} PRIVATE ntoskrnl hal usbd wmilib)
  lumo_warnings(${name})
  add_test(NAME ${name}_pe_check
           COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${LUMO_MINGW_TRIPLE}-objdump -DFILE=$<TARGET_FILE:${name}>
                   "-DALLOWED=${LUMO_KERNEL_IMPORTS}" -P ${LUMO_KERNEL_DIR}/cmake/CheckDriverImports.cmake)
endfunction()

function(lumo_kernel_host_driver name)
  cmake_parse_arguments(D "" "" "SOURCES;DEFINITIONS" ${ARGN})
  add_library(${name} STATIC ${D_SOURCES})
  target_compile_definitions(${name} PUBLIC ${D_DEFINITIONS})
  target_link_libraries(${name} PUBLIC khost)
  lumo_warnings(${name})
endfunction()
