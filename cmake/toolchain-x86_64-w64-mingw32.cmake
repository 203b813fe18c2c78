# Cross build for 64-bit Windows with Debian's mingw-w64; its tests run here under wine64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELTARO_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

# This machine runs 64-bit Windows programs under wine64, so the 64-bit
# build runs the test suite (ctest adds the emulator to every test command).
find_program(VELTARO_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(VELTARO_WINE64 NAMES wine64)
if(VELTARO_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VELTARO_WINE64})
endif()
