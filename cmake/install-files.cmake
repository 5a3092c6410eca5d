# Runs at install time (from cmake_install.cmake): writes the files that name installed paths,
# from the prefix of this install, into the build tree, where the install rules that follow
# pick them up. CMAKE_INSTALL_PREFIX here is the prefix of the install under way: the one given
# to cmake --install --prefix, the configured one, or cpack's /usr.

set(MOVRA_ENGINE_PATH "${CMAKE_INSTALL_PREFIX}/${MOVRA_INSTALL_GAMESDIR}/movra")
set(MOVRA_BOOK_PATH "${CMAKE_INSTALL_PREFIX}/${MOVRA_INSTALL_DATADIR}/movra.obk")
set(MOVRA_DATA_PATH "${CMAKE_INSTALL_PREFIX}/${MOVRA_INSTALL_DATADIR}")
file(MAKE_DIRECTORY "${MOVRA_GENERATED_DIR}")

# xboard's plugin file: the line that starts the engine in its user mode, which finds the book
# installed beside it (share/games/movra/movra.obk next to games/); -book names the book only
# when the install puts it elsewhere.
set(MOVRA_ENGINE_COMMAND "${MOVRA_ENGINE_PATH} -user")
string(FIND "${MOVRA_INSTALL_GAMESDIR}" "/" MOVRA_GAMESDIR_SLASH)
if(MOVRA_INSTALLS_BOOK AND (NOT MOVRA_INSTALL_DATADIR STREQUAL "share/games/movra" OR NOT MOVRA_GAMESDIR_SLASH EQUAL -1))
  string(APPEND MOVRA_ENGINE_COMMAND " -book ${MOVRA_BOOK_PATH}")
endif()
if(MOVRA_INSTALLS_BOOK)
  set(MOVRA_MAN_BOOK_NOTE "The book installed with the engine is
.IR ${MOVRA_BOOK_PATH} ,
which
.B \\-user
finds.")
else()
  set(MOVRA_MAN_BOOK_NOTE "No book was installed with this engine.")
endif()
# The plugin's first line is xboard's own format header, byte for byte as in Debian's fairymax.eng:
# xboard 4.9.1 skips a plugin file whose first line reads otherwise (tried: it then lists no engine).
configure_file("${MOVRA_PACKAGING_DIR}/movra.eng.in" "${MOVRA_GENERATED_DIR}/movra.eng" @ONLY)
# The install copies the file with its time, and xboard takes a plugin file newer than a user's
# saved settings for a new engine: so the time is that of this install.
file(TOUCH "${MOVRA_GENERATED_DIR}/movra.eng")
configure_file("${MOVRA_PACKAGING_DIR}/movra.6.in" "${MOVRA_GENERATED_DIR}/movra.6" @ONLY)

# Manual page and changelog compressed as Debian ships them: gzip -9, without name or time stamp.
foreach(file movra.6 changelog)
  if(file STREQUAL "changelog")
    configure_file("${MOVRA_PACKAGING_DIR}/changelog.in" "${MOVRA_GENERATED_DIR}/changelog" @ONLY)
  endif()
  if(MOVRA_GZIP)
    execute_process(COMMAND "${MOVRA_GZIP}" -9nf "${MOVRA_GENERATED_DIR}/${file}" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "gzip failed on ${MOVRA_GENERATED_DIR}/${file}")
    endif()
  endif()
endforeach()
