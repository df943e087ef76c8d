# GoogleTest for a cross-built tree, built from Debian's own source of it
# (the googletest package, /usr/src/googletest) with the same toolchain:
# Debian packages no mingw-w64 build of it. It is built into the build tree,
# so the tests' include path stays inside it.
include(ExternalProject)
set(googletest_prefix "${PROJECT_BINARY_DIR}/googletest")
set(googletest_libraries "${googletest_prefix}/lib/libgtest.a" "${googletest_prefix}/lib/libgtest_main.a")
ExternalProject_Add(googletest_static
  SOURCE_DIR /usr/src/googletest
  INSTALL_DIR "${googletest_prefix}"
  CMAKE_ARGS
    -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>
    -DCMAKE_INSTALL_LIBDIR=lib
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
    -DBUILD_GMOCK=OFF
    -DBUILD_SHARED_LIBS=OFF
  BUILD_BYPRODUCTS ${googletest_libraries})
file(MAKE_DIRECTORY "${googletest_prefix}/include")
add_library(GTest::gtest STATIC IMPORTED GLOBAL)
set_target_properties(GTest::gtest PROPERTIES
  IMPORTED_LOCATION "${googletest_prefix}/lib/libgtest.a"
  INTERFACE_INCLUDE_DIRECTORIES "${googletest_prefix}/include")
add_dependencies(GTest::gtest googletest_static)
add_library(GTest::gtest_main STATIC IMPORTED GLOBAL)
set_target_properties(GTest::gtest_main PROPERTIES
  IMPORTED_LOCATION "${googletest_prefix}/lib/libgtest_main.a"
  INTERFACE_LINK_LIBRARIES GTest::gtest)
add_dependencies(GTest::gtest_main googletest_static)
