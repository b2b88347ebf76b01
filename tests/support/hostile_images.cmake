# The hostile pictures' makers, for the tests' hostile cases and for measuring by hand
# (make_hostile_images, built into build/*/fuzz). libheif, libwebpmux and zlib write them; the engine
# never needs those.
pkg_check_modules(HEIF REQUIRED IMPORTED_TARGET libheif)
pkg_check_modules(WEBPMUX REQUIRED IMPORTED_TARGET libwebpmux)
find_package(ZLIB REQUIRED)

add_library(pairwick_hostile_images STATIC ${CMAKE_CURRENT_LIST_DIR}/hostile_images.cpp)
target_compile_features(pairwick_hostile_images PUBLIC cxx_std_20)
target_include_directories(pairwick_hostile_images PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(pairwick_hostile_images PRIVATE pairwick_warnings PkgConfig::HEIF PkgConfig::TIFF
    PkgConfig::WEBP PkgConfig::WEBPMUX ZLIB::ZLIB)

add_executable(make_hostile_images ${CMAKE_CURRENT_LIST_DIR}/make_hostile_images.cpp)
target_link_libraries(make_hostile_images PRIVATE pairwick_hostile_images pairwick_warnings)
set_target_properties(make_hostile_images PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
