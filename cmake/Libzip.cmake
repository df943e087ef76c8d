# libzip, built from Debian 12's source package as a static library without
# encryption and without the compressors other than deflate: a saver's
# archives are stored or deflated, and encrypted members are refused anyway.
# The system's libzip links OpenSSL's libcrypto for encryption, which then
# loads into every run: its start-up relocations, and about 1.4 MB of its
# relocated pages, private to each process.
include(ExternalProject)
set(WEBSAVER_LIBZIP_SOURCE "${PROJECT_BINARY_DIR}/sources/libzip")
if(NOT EXISTS "${WEBSAVER_LIBZIP_SOURCE}/CMakeLists.txt")
  execute_process(
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/fetch-debian-source.sh libzip ${PROJECT_BINARY_DIR}/sources
    RESULT_VARIABLE fetched)
  if(NOT fetched EQUAL 0)
    message(FATAL_ERROR "libzip's source package could not be fetched (scripts/fetch-debian-source.sh)")
  endif()
endif()

find_package(ZLIB REQUIRED)
# Cross-built for Windows, libzip takes the same toolchain and the static
# zlib that mingw-w64's package brings.
set(libzip_cross_arguments)
if(CMAKE_CROSSCOMPILING)
  list(APPEND libzip_cross_arguments
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
    -DZLIB_INCLUDE_DIR=${ZLIB_INCLUDE_DIRS}
    -DZLIB_LIBRARY=${ZLIB_LIBRARIES})
endif()
set(libzip_prefix "${PROJECT_BINARY_DIR}/libzip")
set(libzip_library "${libzip_prefix}/lib/libzip.a")
ExternalProject_Add(libzip_static
  SOURCE_DIR "${WEBSAVER_LIBZIP_SOURCE}"
  INSTALL_DIR "${libzip_prefix}"
  CMAKE_ARGS
    -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>
    -DCMAKE_INSTALL_LIBDIR=lib
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON
    -DBUILD_SHARED_LIBS=OFF
    -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF
    -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
    ${libzip_cross_arguments}
  BUILD_BYPRODUCTS "${libzip_library}")
file(MAKE_DIRECTORY "${libzip_prefix}/include")
add_library(websaver_libzip STATIC IMPORTED GLOBAL)
set_target_properties(websaver_libzip PROPERTIES
  IMPORTED_LOCATION "${libzip_library}"
  INTERFACE_INCLUDE_DIRECTORIES "${libzip_prefix}/include"
  INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
add_dependencies(websaver_libzip libzip_static)
