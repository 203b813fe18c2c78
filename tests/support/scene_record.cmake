# The record of a scene as the QX exchange must give it back
# (scene_record.h): a library of its own, without GoogleTest, for the
# round-trip property tests and the export fuzz targets alike.
include_guard(GLOBAL)
add_library(scene_record STATIC ${CMAKE_CURRENT_LIST_DIR}/scene_record.cpp)
target_link_libraries(scene_record PUBLIC standin_host_core)
target_include_directories(scene_record PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_options(scene_record PRIVATE ${VELTARO_NO_FUZZ_COVERAGE})
