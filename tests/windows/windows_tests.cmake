# The test executables on Windows, run here under wine64.

# Paths compiled into the tests are Unix paths of this machine; under wine the
# Unix root is drive Z:, and a path without a drive would be taken on the
# drive of the working directory (C: inside a test's temporary directory).
set(VELTARO_TEST_PATH_PREFIX "")
if(CMAKE_CROSSCOMPILING)
  set(VELTARO_TEST_PATH_PREFIX "Z:")
endif()

# wine keeps its Windows installation (the prefix) in the build directory,
# so a fresh machine needs nothing in the home directory, and two clones
# never share one. The native 64-bit wine makes it: a win64 prefix, with its
# 32-bit half (WoW64) for the 32-bit build, as on 64-bit Windows. wine runs
# headless: no debug channels, no offer to install Mono or Gecko.
set(VELTARO_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH
  "Where wine keeps the Windows installation that the tests run in")
find_program(VELTARO_PREFIX_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(VELTARO_PREFIX_WINE NAMES wine64)
set(VELTARO_WINE_DLL_OVERRIDES "mscoree,mshtml=")
option(VELTARO_I386_EMULATION
  "The emulator runs the 32-bit wine under qemu's i386 emulation (scripts/win32-runner)" OFF)
if(VELTARO_I386_EMULATION)
  # A crash ends the test; the debugger that wine would start holds the
  # test's output open for minutes under emulation.
  string(APPEND VELTARO_WINE_DLL_OVERRIDES "\;winedbg.exe=d")
endif()
set(VELTARO_WINE_ENVIRONMENT
  "WINEPREFIX=${VELTARO_WINE_PREFIX}"
  "WINEARCH=win64"
  "WINEDEBUG=-all"
  "WINEDLLOVERRIDES=${VELTARO_WINE_DLL_OVERRIDES}")
if(CMAKE_CROSSCOMPILING)
  # The emulator may be a wrapper followed by the wine itself (the 32-bit
  # run under emulation: tests/windows/with-i386-emulation and the 32-bit
  # wine); the wrapper runs the 32-bit half of the prefix's set-up too.
  set(wine_wrapper ${CMAKE_CROSSCOMPILING_EMULATOR})
  list(POP_BACK wine_wrapper wine)
  set(prefix_options "")
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(prefix_options --wow64 ${wine_wrapper})
  endif()
  add_test(NAME wine_prefix
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/setup-wine-prefix
      ${VELTARO_PREFIX_WINE} ${CMAKE_BINARY_DIR}/wine-drive-d ${prefix_options})
  set_tests_properties(wine_prefix PROPERTIES
    ENVIRONMENT "${VELTARO_WINE_ENVIRONMENT}"
    FIXTURES_SETUP wine_prefix
    SKIP_RETURN_CODE 77
    TIMEOUT 2700)
endif()

# Under qemu's i386 emulation, the first skipped test part of a GoogleTest
# process ends that process ("wine client error: write: Bad file descriptor"):
# a three-line test with one GTEST_SKIP dies the same way, while the same
# suites skip cleanly under wine64. So there the tests that would skip, those
# that need the Tcl interpreter the Windows stand-in host lacks, are left out.
set(VELTARO_EMULATION_LEFT_OUT_host_tests "HostTcl.*:HostExecutable.*")
set(VELTARO_EMULATION_LEFT_OUT_lodgate_2_tests
  "LodGate.MenuEntryRunsThePreviewWithTheExampleScript"
  "LodGate.PreviewsAnImportedQxSceneThroughTheMenu")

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
  set(arguments "")
  if(VELTARO_I386_EMULATION AND DEFINED VELTARO_EMULATION_LEFT_OUT_${name})
    list(JOIN VELTARO_EMULATION_LEFT_OUT_${name} ":" left_out)
    set(arguments "--gtest_filter=-${left_out}")
    # Counted as skipped in the summary, with the reason, as they are not run.
    add_test(NAME ${name}_left_out_under_emulation
      COMMAND sh -c "echo \"$1\"; exit 77" sh
        "left out under emulation, where a skipped case ends its process: ${left_out}")
    set_tests_properties(${name}_left_out_under_emulation PROPERTIES SKIP_RETURN_CODE 77)
  endif()
  add_test(NAME ${name} COMMAND ${name} ${arguments})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${VELTARO_WINE_ENVIRONMENT}"
    FIXTURES_REQUIRED wine_prefix
    SKIP_RETURN_CODE 77)
  set_property(GLOBAL APPEND PROPERTY VELTARO_WINDOWS_HOSTS ${name})
endfunction()

# A test executable that needs no host (pure unit tests) declares itself with
# gtest_discover_tests, as on Linux; here that is one ctest entry as well, as
# discovering would start wine once more per executable.
function(gtest_discover_tests name)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${VELTARO_WINE_ENVIRONMENT}"
    FIXTURES_REQUIRED wine_prefix
    SKIP_RETURN_CODE 77)
endfunction()
