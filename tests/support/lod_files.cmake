# LOD mesh files that the LOD reading core and both importers read alike
# (lod_files.h): a library of its own, without GoogleTest, for the tests and
# the fuzz targets' seeds alike.
include_guard(GLOBAL)
add_library(lod_files STATIC ${CMAKE_CURRENT_LIST_DIR}/lod_files.cpp)
target_link_libraries(lod_files PUBLIC lod_mesh)
target_include_directories(lod_files PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_options(lod_files PRIVATE ${VELTARO_NO_FUZZ_COVERAGE})
