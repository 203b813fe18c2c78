# Cross build for 32-bit Windows, the modeller's platform, with Debian's mingw-w64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(VELTARO_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

# SSE2 arithmetic, as in the 64-bit build the tests run: x87 code would carry
# the matrices' double sums at whatever precision the host process has set,
# and the stored floats could differ in their last bit. The modeller may call
# in with a stack aligned to 4 bytes only, so the DLLs realign their own.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
