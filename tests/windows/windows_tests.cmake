# The test executables on Windows, run here under wine64.

# Paths compiled into the tests are Unix paths of this machine; under wine the
# Unix root is drive Z:, and a path without a drive would be taken on the
# drive of the working directory (C: inside a test's temporary directory).
set(VELTARO_TEST_PATH_PREFIX "")
if(CMAKE_CROSSCOMPILING)
  set(VELTARO_TEST_PATH_PREFIX "Z:")
endif()

# wine keeps its Windows installation (the prefix) in the build directory, so
# a fresh machine needs nothing in the home directory, and it runs headless:
# no debug channels, no offer to install Mono or Gecko.
set(VELTARO_WINE_ENVIRONMENT
  "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix"
  "WINEARCH=win64"
  "WINEDEBUG=-all"
  "WINEDLLOVERRIDES=mscoree,mshtml=")
if(CMAKE_CROSSCOMPILING)
  add_test(NAME wine_prefix
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/setup-wine-prefix
      ${CMAKE_CROSSCOMPILING_EMULATOR} ${CMAKE_BINARY_DIR}/wine-drive-d)
  set_tests_properties(wine_prefix PROPERTIES
    ENVIRONMENT "${VELTARO_WINE_ENVIRONMENT}"
    FIXTURES_SETUP wine_prefix)
endif()

# A deliverable imports the host functions from "standin_host.exe"
# (VELTARO_HOST_MODULE), and Windows resolves that name against the process's
# main module only when the module carries that name. So every test executable
# is a standin_host.exe, in a folder of its own named after the test (were two
# beside each other, the loader could take the other one from the folder as a
# DLL). It is one ctest entry that runs all its tests, to keep wine start-ups
# few.
string(REGEX REPLACE "\\.[eE][xX][eE]$" "" VELTARO_HOST_EXECUTABLE_NAME "${VELTARO_HOST_MODULE}")
function(veltaro_add_windows_host_test name)
  # mingw writes an import library beside every executable; each test's
  # goes in its own folder too, as they all bear the same name.
  set_target_properties(${name} PROPERTIES
    OUTPUT_NAME ${VELTARO_HOST_EXECUTABLE_NAME}
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${name}
    ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${VELTARO_WINE_ENVIRONMENT}"
    FIXTURES_REQUIRED wine_prefix)
  set_property(GLOBAL APPEND PROPERTY VELTARO_WINDOWS_HOSTS ${name})
endfunction()

# A test executable that needs no host (pure unit tests) declares itself with
# gtest_discover_tests, as on Linux; here that is one ctest entry as well, as
# discovering would start wine once more per executable.
function(gtest_discover_tests name)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${VELTARO_WINE_ENVIRONMENT}"
    FIXTURES_REQUIRED wine_prefix)
endfunction()
