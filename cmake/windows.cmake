# The Windows form of the deliverables: DLLs that import the host functions by
# name from the host executable, as the modeller's plug-ins do.

if(NOT CMAKE_DLLTOOL)
  find_program(CMAKE_DLLTOOL NAMES dlltool REQUIRED)
endif()
if(NOT CMAKE_OBJDUMP)
  find_program(CMAKE_OBJDUMP NAMES objdump REQUIRED)
endif()

# Import library of the host functions, made from a module-definition file
# that follows the list in host_interface/host_functions.h. It names the host
# executable as the module that exports them, so a DLL linked against it
# resolves them by name, when loaded, from the running host and never links
# any host code itself. The host is our standin_host.exe; a build for the
# modeller names the modeller's executable instead.
set(VELTARO_HOST_MODULE standin_host.exe CACHE STRING
  "File name of the host executable that the deliverables import the host functions from")
if(VELTARO_HOST_MODULE STREQUAL "standin_host.exe")
  message(WARNING
    "VELTARO_HOST_MODULE is standin_host.exe: these DLLs import the host functions "
    "from our stand-in host and will not load in the modeller. For the modeller, "
    "configure with -DVELTARO_HOST_MODULE=<file name of the modeller's executable>, "
    "the name alone without its folder (see the README).")
endif()
set(VELTARO_HOST_DEF ${CMAKE_BINARY_DIR}/host_interface/standin_host.def)
list(JOIN VELTARO_HOST_FUNCTIONS "\n    " def_exports)
file(CONFIGURE OUTPUT ${VELTARO_HOST_DEF} CONTENT
"; Made by cmake/windows.cmake from host_interface/host_functions.h.
LIBRARY ${VELTARO_HOST_MODULE}
EXPORTS
    ${def_exports}
" @ONLY)
set(VELTARO_HOST_IMPORT_LIB ${CMAKE_BINARY_DIR}/host_interface/libstandin_host_imports.a)
add_custom_command(
  OUTPUT ${VELTARO_HOST_IMPORT_LIB}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host_interface
  COMMAND ${CMAKE_DLLTOOL} --input-def ${VELTARO_HOST_DEF} --dllname ${VELTARO_HOST_MODULE}
    --output-lib ${VELTARO_HOST_IMPORT_LIB}
  DEPENDS ${VELTARO_HOST_DEF}
  COMMENT "Import library of the host functions (${VELTARO_HOST_MODULE})"
  VERBATIM)
add_custom_target(standin_host_import_library DEPENDS ${VELTARO_HOST_IMPORT_LIB})
# What a plug-in module links on Windows to import the host functions.
add_library(standin_host_imports INTERFACE)
target_link_libraries(standin_host_imports INTERFACE ${VELTARO_HOST_IMPORT_LIB})
add_dependencies(standin_host_imports standin_host_import_library)

# A deliverable as a DLL in <build>/plugins (add_veltaro_plugin on Windows).
function(veltaro_add_windows_plugin name)
  add_library(${name} SHARED ${ARGN} ${PROJECT_SOURCE_DIR}/plugins/frame/plugin_frame.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/plugins/frame)
  target_link_libraries(${name} PRIVATE host_interface)
  # The import library goes last on the link line, after the static libraries
  # that the deliverable's own CMakeLists links once this returns, whose
  # objects import host functions too.
  # (A deferred call reads variables when it runs, so they are put in now.)
  cmake_language(EVAL CODE
    "cmake_language(DEFER CALL target_link_libraries [[${name}]] PRIVATE standin_host_imports)")
  # Only the three exports carry dllexport (host.h), so the linker exports
  # them alone, undecorated; the DLL's own import library stays out of
  # the plugins folder.
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ".dll"
    RUNTIME_OUTPUT_DIRECTORY ${VELTARO_PLUGIN_DIR}
    ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/plugin_import_libraries)
  set_property(GLOBAL APPEND PROPERTY VELTARO_PLUGINS ${name})
endfunction()

# A test that reads each DLL's export and import tables: exactly the three
# plug-in exports, and nothing imported from the host executable that is not a
# host function. It also checks that every host executable (the stand-in host
# and each test executable) is a standin_host.exe exporting every host
# function (configure has checked that the module-definition file lists
# exactly those of host.h).
function(veltaro_add_dll_exports_test)
  get_property(deliverables GLOBAL PROPERTY VELTARO_PLUGINS)
  if(NOT deliverables)
    return()
  endif()
  set(arguments)
  get_property(hosts GLOBAL PROPERTY VELTARO_WINDOWS_HOSTS)
  if(TARGET standin_host AND VELTARO_HOST_MODULE STREQUAL "standin_host.exe")
    list(APPEND hosts standin_host)
  endif()
  foreach(host IN LISTS hosts)
    list(APPEND arguments --host $<TARGET_FILE:${host}>)
  endforeach()
  foreach(deliverable IN LISTS deliverables)
    list(APPEND arguments $<TARGET_FILE:${deliverable}>)
  endforeach()
  add_test(NAME dll_exports
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-dll-exports
      --objdump ${CMAKE_OBJDUMP} --def ${VELTARO_HOST_DEF} --host-module ${VELTARO_HOST_MODULE}
      ${arguments})
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/windows/dll_exports
                   ${CMAKE_BINARY_DIR}/tests/windows/dll_exports)
endfunction()
