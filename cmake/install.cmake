# Installing the engine and packaging it for Debian; included at the end of CMakeLists.txt.
#
#   cmake --install build [--prefix DIR]    (DESTDIR honoured; default prefix /usr/local)
#   cpack --config build/CPackConfig.cmake  (movrakm_<version>_<arch>.deb, installing under /usr;
#                                            scripts/package builds it with Debian's build flags)
#
# Layout under the prefix, as Debian lays out its chess engines:
#   games/movra                              the engine
#   share/games/movra/movra.obk              the opening book (when books/movra.obk exists)
#   share/man/man6/movra.6.gz                the manual page
#   share/games/plugins/xboard/movra.eng     xboard's plugin file: xboard lists the engine by it
#   share/games/plugins/logos/movra.png      the logo xboard shows beside the engine's name
#   share/doc/movrakm/copyright, changelog.gz
#
# The plugin file and the manual page name installed paths. They are written when installing,
# from the prefix of that install, since cpack installs under its own prefix (/usr) whatever
# the build was configured with.

set(MOVRA_INSTALL_GAMESDIR "games" CACHE STRING "Directory of the engine under the prefix")
set(MOVRA_INSTALL_DATADIR "share/games/movra" CACHE STRING "Directory of the book under the prefix")
set(MOVRA_INSTALL_PLUGINDIR "share/games/plugins" CACHE STRING "xboard's plugin directory under the prefix")
set(MOVRA_INSTALL_MANDIR "share/man" CACHE STRING "Manual pages under the prefix")
set(MOVRA_INSTALL_DOCDIR "share/doc/movrakm" CACHE STRING "Copyright and changelog under the prefix")
set(MOVRA_MAINTAINER "MovraKM developers <movrakm@example.org>" CACHE STRING "Maintainer of the Debian package")

set(MOVRA_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR}/../packaging)
get_filename_component(MOVRA_PACKAGING_DIR ${MOVRA_PACKAGING_DIR} ABSOLUTE)
set(MOVRA_GENERATED_DIR ${CMAKE_BINARY_DIR}/packaging)

# The package version is the engine's, up to its first blank: "1.4.4 RV" packages as 1.4.4.
file(STRINGS ${CMAKE_SOURCE_DIR}/shell/shell.h MOVRA_VERSION_LINE REGEX "ENGINE_VERSION = \"")
string(REGEX MATCH "ENGINE_VERSION = \"([0-9][0-9.]*)" _ "${MOVRA_VERSION_LINE}")
if(NOT CMAKE_MATCH_1)
  message(FATAL_ERROR "install.cmake: no ENGINE_VERSION in shell/shell.h")
endif()
set(MOVRA_PACKAGE_VERSION ${CMAKE_MATCH_1})

# ---- The engine.
install(TARGETS movra RUNTIME DESTINATION ${MOVRA_INSTALL_GAMESDIR})
# A stripped install (cmake --install --strip, cpack) also drops the compiler's notes, as
# Debian's own packages do.
if(CMAKE_STRIP)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${MOVRA_INSTALL_GAMESDIR}/movra\")
    endif()
  ")
endif()

# ---- The book, where the repository has one.
set(MOVRA_SHIPPED_BOOK ${CMAKE_SOURCE_DIR}/books/movra.obk CACHE FILEPATH "The book to install as movra.obk")
if(EXISTS ${MOVRA_SHIPPED_BOOK})
  set(MOVRA_INSTALLS_BOOK ON)
  install(FILES ${MOVRA_SHIPPED_BOOK} DESTINATION ${MOVRA_INSTALL_DATADIR} RENAME movra.obk)
else()
  set(MOVRA_INSTALLS_BOOK OFF)
  message(STATUS "${MOVRA_SHIPPED_BOOK} not found: no book is installed, and the plugin starts the engine without -book")
endif()

# ---- The logo, drawn as SVG and rendered at build time.
option(MOVRA_PACKAGING "The build of the package (scripts/package): it reports what the package would lack" OFF)
find_program(MOVRA_RSVG_CONVERT rsvg-convert)
set(MOVRA_LOGO_PNG ${MOVRA_GENERATED_DIR}/movra.png)
if(MOVRA_RSVG_CONVERT)
  add_custom_command(OUTPUT ${MOVRA_LOGO_PNG}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MOVRA_GENERATED_DIR}
    COMMAND ${MOVRA_RSVG_CONVERT} --width 130 --height 65 --format png
            --output ${MOVRA_LOGO_PNG} ${MOVRA_PACKAGING_DIR}/movra-logo.svg
    DEPENDS ${MOVRA_PACKAGING_DIR}/movra-logo.svg
    COMMENT "Rendering the xboard logo")
  add_custom_target(movra_logo ALL DEPENDS ${MOVRA_LOGO_PNG})
  install(FILES ${MOVRA_LOGO_PNG} DESTINATION ${MOVRA_INSTALL_PLUGINDIR}/logos)
elseif(MOVRA_PACKAGING)
  # Only the package's build says so: a player's build needs no logo.
  message(WARNING "rsvg-convert not found: the xboard logo is not built or installed "
                  "(scripts/install-deps package installs librsvg2-bin)")
endif()

# ---- Files that name installed paths, written at install time from that install's prefix.
find_program(MOVRA_GZIP gzip)
install(CODE "
  set(MOVRA_PACKAGING_DIR \"${MOVRA_PACKAGING_DIR}\")
  set(MOVRA_GENERATED_DIR \"${MOVRA_GENERATED_DIR}\")
  set(MOVRA_INSTALL_GAMESDIR \"${MOVRA_INSTALL_GAMESDIR}\")
  set(MOVRA_INSTALL_DATADIR \"${MOVRA_INSTALL_DATADIR}\")
  set(MOVRA_INSTALLS_BOOK ${MOVRA_INSTALLS_BOOK})
  set(MOVRA_GZIP \"${MOVRA_GZIP}\")
  set(MOVRA_PACKAGE_VERSION \"${MOVRA_PACKAGE_VERSION}\")
  set(MOVRA_MAINTAINER \"${MOVRA_MAINTAINER}\")
  include(\"${CMAKE_CURRENT_LIST_DIR}/install-files.cmake\")
")
if(MOVRA_GZIP)
  set(MOVRA_MAN_PAGE ${MOVRA_GENERATED_DIR}/movra.6.gz)
  set(MOVRA_CHANGELOG ${MOVRA_GENERATED_DIR}/changelog.gz)
else()
  set(MOVRA_MAN_PAGE ${MOVRA_GENERATED_DIR}/movra.6)
  set(MOVRA_CHANGELOG ${MOVRA_GENERATED_DIR}/changelog)
endif()
install(FILES ${MOVRA_MAN_PAGE} DESTINATION ${MOVRA_INSTALL_MANDIR}/man6)
install(FILES ${MOVRA_GENERATED_DIR}/movra.eng DESTINATION ${MOVRA_INSTALL_PLUGINDIR}/xboard)
install(FILES ${MOVRA_PACKAGING_DIR}/copyright ${MOVRA_CHANGELOG} DESTINATION ${MOVRA_INSTALL_DOCDIR})

# ---- The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME movrakm)
set(CPACK_PACKAGE_VERSION ${MOVRA_PACKAGE_VERSION})
set(CPACK_PACKAGE_CONTACT ${MOVRA_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chess engine for the Knightmate variant")
set(CPACK_PACKAGE_DESCRIPTION "MovraKM plays Knightmate, the chess variant in which the royal piece moves
as a knight and castles, and the pieces that start on the knights' squares
step one square in any direction.

It speaks the xboard protocol, and xboard lists it among its engines once
the package is installed. At its own prompt a person can play it in the
terminal, count moves with perft, and build an opening book from PGN games.")
if(MOVRA_INSTALLS_BOOK)
  string(APPEND CPACK_PACKAGE_DESCRIPTION "\nThe package ships an opening book, which xboard's entry uses.")
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xboard")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
configure_file(${MOVRA_PACKAGING_DIR}/postinst.in ${MOVRA_GENERATED_DIR}/postinst @ONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${MOVRA_GENERATED_DIR}/postinst)
include(CPack)
