# The Windows packages of the cross build: the installer (NSIS, when
# makensis is found) and the portable zip, both in the build's top folder.
# Their version is the project's.
set(DAYARC_PACKAGE_DIR "${CMAKE_BINARY_DIR}/packaging")
set(DAYARC_README_TXT "${DAYARC_PACKAGE_DIR}/README.txt")
set(DAYARC_SETUP_FILE "${CMAKE_BINARY_DIR}/dayarc-setup.exe")
set(DAYARC_ZIP_FILE "${CMAKE_BINARY_DIR}/dayarc-portable.zip")
# What ships is the program without its debugging information (a third of
# the size).
set(DAYARC_SHIPPED_EXE "${DAYARC_PACKAGE_DIR}/dayarc.exe")
if(NOT CMAKE_STRIP)
  message(FATAL_ERROR "No strip program for the Windows packages (binutils-mingw-w64-x86-64)")
endif()
add_custom_command(OUTPUT "${DAYARC_SHIPPED_EXE}"
  COMMAND "${CMAKE_STRIP}" --strip-all -o "${DAYARC_SHIPPED_EXE}" "$<TARGET_FILE:dayarc>"
  DEPENDS dayarc
  VERBATIM)
# Notepad of before Windows 10 1809 shows LF-only files on one line.
configure_file("${CMAKE_CURRENT_LIST_DIR}/README.txt.in" "${DAYARC_README_TXT}" @ONLY NEWLINE_STYLE CRLF)

# A folder dayarc/ with the program and the text, as it unpacks.
set(portable "${DAYARC_PACKAGE_DIR}/portable")
add_custom_command(OUTPUT "${DAYARC_ZIP_FILE}"
  COMMAND "${CMAKE_COMMAND}" -E rm -rf "${portable}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${portable}/dayarc"
  COMMAND "${CMAKE_COMMAND}" -E copy "${DAYARC_SHIPPED_EXE}" "${portable}/dayarc/dayarc.exe"
  COMMAND "${CMAKE_COMMAND}" -E copy "${DAYARC_README_TXT}" "${portable}/dayarc/README.txt"
  COMMAND "${CMAKE_COMMAND}" -E chdir "${portable}" "${CMAKE_COMMAND}" -E tar cf "${DAYARC_ZIP_FILE}" --format=zip dayarc
  DEPENDS "${DAYARC_SHIPPED_EXE}" "${DAYARC_README_TXT}"
  COMMENT "The portable zip: ${DAYARC_ZIP_FILE}"
  VERBATIM)

find_program(DAYARC_MAKENSIS makensis)
if(NOT DAYARC_MAKENSIS)
  message(STATUS "makensis not found (Debian: nsis): no Windows installer")
  add_custom_target(dayarc-packages ALL DEPENDS "${DAYARC_ZIP_FILE}")
  return()
endif()
if(DAYARC_SETUP_FILE MATCHES "[\"$]")
  message(FATAL_ERROR "The build path may not hold a double quote or a dollar sign: ${DAYARC_SETUP_FILE}")
endif()
set(DAYARC_EXE "${DAYARC_SHIPPED_EXE}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/dayarc.nsi.in" "${DAYARC_PACKAGE_DIR}/dayarc.nsi" @ONLY)
add_custom_command(OUTPUT "${DAYARC_SETUP_FILE}"
  COMMAND "${DAYARC_MAKENSIS}" -V2 -WX -INPUTCHARSET UTF8 "${DAYARC_PACKAGE_DIR}/dayarc.nsi"
  DEPENDS "${DAYARC_SHIPPED_EXE}" "${DAYARC_PACKAGE_DIR}/dayarc.nsi" "${DAYARC_README_TXT}"
  COMMENT "The installer: ${DAYARC_SETUP_FILE}"
  VERBATIM)
# One target for all three files, so that the stripped program is made once.
add_custom_target(dayarc-packages ALL DEPENDS "${DAYARC_ZIP_FILE}" "${DAYARC_SETUP_FILE}")
set(DAYARC_HAVE_INSTALLER ON)
