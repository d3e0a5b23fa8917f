# What `cmake --install` puts under the prefix, and the Debian package made
# from it by CPack (tools/package.sh). Included last, once every program is
# defined. The installed game finds its pictures in share/vantrel/ beside
# its bin/ folder, so the tree works under any prefix.

include(GNUInstallDirs)
set(VANTREL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/vantrel)
set(VANTREL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/vantrel)

# Where the programs go is decided when installing, so one build installs
# anywhere and is packed as it is: a system install under /usr (the
# package's) puts them in /usr/games, as Debian keeps games; any other prefix
# in its bin/ (CMAKE_INSTALL_BINDIR).
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(VANTREL_PROGRAM_DIR games)
  else()
    set(VANTREL_PROGRAM_DIR ${CMAKE_INSTALL_BINDIR})
  endif()")

# The programs.
set(VANTREL_PROGRAMS vantrel vantrel-replay vantrel-replay-window vantrel-track vantrel-mkassets
  vantrel-board)
foreach(program IN LISTS VANTREL_PROGRAMS)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION \${VANTREL_PROGRAM_DIR})
  endif()
endforeach()

# The pictures and tracks.
file(GLOB VANTREL_DATA CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*.pcx)
install(FILES ${VANTREL_DATA} DESTINATION ${VANTREL_DATA_DIR})

# The desktop entry and the icon at the usual sizes, made from the car
# picture by vantrel-mkicon.
install(FILES ${CMAKE_SOURCE_DIR}/assets/desktop/vantrel.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
set(ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(ICON_SIZES 16 24 32 48 64 128 256)
set(ICON_FILES)
foreach(size IN LISTS ICON_SIZES)
  list(APPEND ICON_FILES ${ICON_DIR}/${size}x${size}/apps/vantrel.png)
endforeach()
add_custom_command(
  OUTPUT ${ICON_FILES}
  COMMAND vantrel-mkicon ${CMAKE_SOURCE_DIR}/assets/cars.pcx ${ICON_DIR}
  DEPENDS vantrel-mkicon ${CMAKE_SOURCE_DIR}/assets/cars.pcx
  COMMENT "Making the icon from the car picture"
  VERBATIM)
add_custom_target(vantrel_icons ALL DEPENDS ${ICON_FILES})
install(DIRECTORY ${ICON_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

# The manual pages, with this build's version, compressed as Debian keeps
# them (gzip -9n: no name or time inside, so the same page gives the same
# bytes).
set(MAN_PAGES vantrel vantrel-replay vantrel-track vantrel-mkassets vantrel-board)
set(MAN_FILES)
foreach(page IN LISTS MAN_PAGES)
  set(source ${CMAKE_SOURCE_DIR}/docs/man/${page}.6)
  if(NOT EXISTS ${source})
    continue()
  endif()
  set(VERSION ${PROJECT_VERSION})
  configure_file(${source} ${CMAKE_BINARY_DIR}/man/${page}.6 @ONLY)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.6.gz
    COMMAND gzip -9nf -k ${CMAKE_BINARY_DIR}/man/${page}.6
    DEPENDS ${CMAKE_BINARY_DIR}/man/${page}.6
    VERBATIM)
  list(APPEND MAN_FILES ${CMAKE_BINARY_DIR}/man/${page}.6.gz)
endforeach()
add_custom_target(vantrel_man ALL DEPENDS ${MAN_FILES})
install(FILES ${MAN_FILES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
# The window twin is the runner itself, so it shares the runner's page.
if(TARGET vantrel-replay-window)
  install(CODE "file(CREATE_LINK vantrel-replay.6.gz
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man6/vantrel-replay-window.6.gz\"
    SYMBOLIC)")
endif()

# The board as a service, naming the program where it is installed; not
# enabled by anything here or in the package.
if(TARGET vantrel-board)
  # Made when installing, so that it names the prefix installed to; its
  # settings, which it reads, in /etc beside /usr (the package's prefix),
  # else in PREFIX/etc. They are the operator's to change, and kept by dpkg
  # across upgrades (a conffile).
  # The unit names both as words of systemd's command line (quoted where
  # the prefix has a space).
  install(CODE "
    include(\"${CMAKE_SOURCE_DIR}/cmake/systemd_word.cmake\")
    systemd_word(BOARD_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/\${VANTREL_PROGRAM_DIR}/vantrel-board\")
    set(etc \"\${CMAKE_INSTALL_PREFIX}/etc\")
    if(\"\${CMAKE_INSTALL_PREFIX}\" MATCHES \"^(.*)/usr/?$\")
      set(etc \"\${CMAKE_MATCH_1}/etc\")
    endif()
    systemd_word(BOARD_SETTINGS \"\${etc}/vantrel-board/board.conf\")
    configure_file(\"${CMAKE_SOURCE_DIR}/board/service/vantrel-board.service.in\"
                   \"${CMAKE_BINARY_DIR}/service/vantrel-board.service\" @ONLY)
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/system\" TYPE FILE
         FILES \"${CMAKE_BINARY_DIR}/service/vantrel-board.service\")
    file(INSTALL DESTINATION \"\${etc}/vantrel-board\" TYPE FILE
         FILES \"${CMAKE_SOURCE_DIR}/board/service/board.conf\")")
  file(WRITE ${CMAKE_BINARY_DIR}/package/conffiles
       "/etc/vantrel-board/board.conf\n")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/package/conffiles)
endif()

# The package's own papers.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
  COMMAND sh -c "gzip -9n -c '${CMAKE_SOURCE_DIR}/docs/changelog' > '${CMAKE_BINARY_DIR}/doc/changelog.gz'"
  DEPENDS ${CMAKE_SOURCE_DIR}/docs/changelog
  VERBATIM)
add_custom_target(vantrel_doc ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/docs/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${VANTREL_DOC_DIR})

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Vantrel developers")
set(CPACK_PACKAGE_CONTACT "Vantrel developers <developers@vantrel.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "driving game on an icy track, in the VGA style")
set(CPACK_PACKAGE_DESCRIPTION
  "One car, one icy track, a lap timer: a small single-player driving game
from the days of DOS and the VGA card (320 x 200 pixels, 256 colours). The
chase camera follows the car over a perspective ground; the car slides on
the ice and walls stop it dead.

The package also holds vantrel-replay, which replays, records and makes
pictures and animations of drives from key scripts, the tools for making
pictures and tracks, and vantrel-board, a board of lap times that proves
each by driving its keys (with a service, disabled until enabled).")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://vantrel.example.org/")
# dpkg-shlibdeps names the runtime packages of SDL2, libpng and giflib (and
# the C and C++ libraries) from what the programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
