# What `cmake --install` puts where, and the Debian package `cpack -G DEB`
# makes of it (under /usr):
#   bin/tackwall
#   share/man/man1/tackwall.1.gz
#   share/doc/tackwall/sysop-guide.md, changelog.gz (NEWS.md), copyright
#   (LICENSE) and share/doc/tackwall/examples/
#   (the try-out's files, the recipes' scripts and start-up files)
include(GNUInstallDirs)
include(cmake/version.cmake)

set(TACKWALL_MAINTAINER "Tackwall maintainers <tackwall@example.org>"
    CACHE STRING "The package's maintainer: \"Name <address>\", also on the changelog's entries")
set(TACKWALL_VERSION_SUFFIX "" CACHE STRING
    "Put after the project's version in the package's version in place of +git<date>.<time>.<hash>")

tackwall_package_version("${CMAKE_SOURCE_DIR}" "${PROJECT_VERSION}" TACKWALL_PACKAGE_VERSION TACKWALL_COMMIT_EPOCH)
tackwall_commit_watch("${CMAKE_SOURCE_DIR}")
message(STATUS "Package version: ${TACKWALL_PACKAGE_VERSION}")

# The documents are made at build time from what the configuration knows,
# kept in a file that changes only when one of them does.
find_program(TACKWALL_GZIP gzip REQUIRED)
mark_as_advanced(TACKWALL_GZIP)
set(docs ${CMAKE_BINARY_DIR}/package-docs)
file(CONFIGURE OUTPUT ${docs}/facts.cmake @ONLY CONTENT [==[
set(TACKWALL_PROJECT_VERSION [[@PROJECT_VERSION@]])
set(TACKWALL_PACKAGE_VERSION [[@TACKWALL_PACKAGE_VERSION@]])
set(TACKWALL_COMMIT_EPOCH [[@TACKWALL_COMMIT_EPOCH@]])
set(TACKWALL_MAINTAINER [[@TACKWALL_MAINTAINER@]])
]==])
add_custom_command(
  OUTPUT ${docs}/changelog.gz ${docs}/copyright ${docs}/tackwall.1.gz
  COMMAND ${CMAKE_COMMAND} -DNEWS=${CMAKE_SOURCE_DIR}/NEWS.md -DLICENSE=${CMAKE_SOURCE_DIR}/LICENSE
          -DMANPAGE=${CMAKE_SOURCE_DIR}/docs/tackwall.1 -DFACTS=${docs}/facts.cmake -DOUT=${docs}
          -DGZIP=${TACKWALL_GZIP} -P ${CMAKE_SOURCE_DIR}/cmake/package_docs.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/NEWS.md ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/docs/tackwall.1
          ${CMAKE_SOURCE_DIR}/cmake/package_docs.cmake ${docs}/facts.cmake
  COMMENT "Changelog, copyright file and manual page for the package"
  VERBATIM)
add_custom_target(tackwall_docs ALL DEPENDS ${docs}/changelog.gz ${docs}/copyright ${docs}/tackwall.1.gz)

install(TARGETS tackwall RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped program (cmake --install --strip, cpack) also loses the
# compiler's notes, as the distribution's own packages do.
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tackwall\" COMMAND_ERROR_IS_FATAL ANY)
endif()")
install(FILES ${docs}/tackwall.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES docs/sysop-guide.md ${docs}/changelog.gz ${docs}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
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
set(CPACK_PACKAGE_VERSION ${TACKWALL_PACKAGE_VERSION})
set(CPACK_PACKAGE_CONTACT "${TACKWALL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "BBS door where callers pin short boards on a shared wall")
# One line each within 80 columns, as the package's description is shown.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "Callers pin short seven-line boards on a shared wall, page through"
       "everyone's boards and erase their own, while the sysop watches the"
       "session on a local screen with a status line and function keys, or"
       "from any terminal with tackwall --attach."
       ""
       "The door reads ten drop-file formats and writes the eight that the BBS"
       "reads back; the caller's line is a serial port, a pty, a socket, a"
       "telnet connection or standard input and output. It keeps the caller's"
       "time limit, the idle time-out and carrier loss. tackwall --wall lists,"
       "erases, exports and checks the boards from the shell or cron.")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The project makes its own package: a native one, whose version has no
# Debian revision and whose changelog is changelog.gz.
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The run-time libraries (libncursesw6, libtinfo6, libstdc++6, libc6 ...) as
# dpkg-shlibdeps finds them in the program (cpack runs file(1) to find it);
# without dpkg-dev, the same list as Debian 12 has it.
find_program(TACKWALL_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(TACKWALL_FILE file)
mark_as_advanced(TACKWALL_DPKG_SHLIBDEPS TACKWALL_FILE)
if(TACKWALL_DPKG_SHLIBDEPS AND TACKWALL_FILE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libncursesw6 (>= 6), libstdc++6 (>= 11), libtinfo6 (>= 6)")
endif()
include(CPack)
