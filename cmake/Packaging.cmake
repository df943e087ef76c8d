# Installing like a Linux program: `cmake --install` puts the runtime and the
# builder in bin/, their manual pages in share/man/man1/ and makes the
# support-library folder; `cpack -G DEB` makes a Debian package of the same
# files. Both install into CMAKE_INSTALL_PREFIX, the prefix the runtime's
# folders were fixed with: a packaged saver, copied anywhere, looks for its
# support libraries there.

configure_file(docs/man/websaver.1.in ${PROJECT_BINARY_DIR}/man/websaver.1 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/man/websaver.1 docs/man/websaver-build.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Libraries the runtime loads at run time install into this folder; it is
# made even while the build has none, so that it is where the runtime
# expects it.
install(DIRECTORY DESTINATION ${WEBSAVER_SUPPORT_LIBDIR})

set(CPACK_PACKAGE_NAME websaver)
set(CPACK_PACKAGE_VENDOR websaver)
set(CPACK_PACKAGE_CONTACT "websaver developers <websaver@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "web-page screensaver runtime and saver builder")
set(CPACK_PACKAGE_DESCRIPTION
  "websaver shows a sequence of web pages full screen, plays background music and ends on the user's input. A packaged saver is a copy of the runtime with its pages and music appended, made with websaver-build. Savers run on their own, from any idle daemon with /s, or inside xscreensaver with -root.")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${WEBSAVER_HOME_PAGE}")
# The dependencies are read off the binaries by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Savers also run inside xscreensaver.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS xscreensaver)
set(CPACK_STRIP_FILES ON)
# The package holds the files exactly where the runtime was built to find
# them, absolute install destinations included.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
include(CPack)
