# What `cmake --install` puts where, and the Debian package `cpack -G DEB`
# makes of it:
#   bin/tackwall
#   share/man/man1/tackwall.1
#   share/doc/tackwall/sysop-guide.md and share/doc/tackwall/examples/
#   (the try-out's files, the recipes' scripts and start-up files)
include(GNUInstallDirs)

install(TARGETS tackwall RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES docs/tackwall.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES docs/sysop-guide.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The example files only, never what a try-out left beside them: the try-out's
# data, the start-up files of the recipes in the guide (the systemd units and
# the inetd line), and the recipes' scripts, which stay executable so that a
# copy of one runs as it is.
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        FILES_MATCHING PATTERN "SETUP.DAT" PATTERN "SYSOPMES.*" PATTERN "DOOR.CFG" PATTERN "DOOR.SYS"
        PATTERN "tackwall.socket" PATTERN "tackwall@.service" PATTERN "inetd.conf")
install(PROGRAMS examples/caller.sh examples/enigma-door.sh examples/wwiv-socket.sh examples/wwiv-stdio.sh
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_PACKAGE_NAME tackwall)
set(CPACK_PACKAGE_VENDOR Tackwall)
set(CPACK_PACKAGE_CONTACT "Tackwall maintainers <tackwall@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "BBS door where callers pin short boards on a shared wall")
set(CPACK_PACKAGE_DESCRIPTION
    "Callers pin short seven-line boards on a shared wall, page through everyone's boards and erase their own, while the sysop watches the session on a local screen with a status line and function keys. The door reads nine drop-file formats and writes them back; the caller's line is a serial port, a pty, a socket or standard input and output.")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The run-time libraries (libncursesw6, libtinfo6, libstdc++6, libc6 ...) as
# dpkg-shlibdeps finds them in the program; without dpkg-dev, the same list
# as Debian 12 has it.
find_program(TACKWALL_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(TACKWALL_DPKG_SHLIBDEPS)
if(TACKWALL_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libncursesw6 (>= 6), libstdc++6 (>= 11), libtinfo6 (>= 6)")
endif()
include(CPack)
