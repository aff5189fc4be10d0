# Run by cmake --install: writes the XDG autostart entry for the program as
# installed and installs it. Set by the caller: dayarc_bindir,
# dayarc_autostart_dir (may be empty), dayarc_entry_template, dayarc_entry.

if(IS_ABSOLUTE "${dayarc_bindir}")
  set(DAYARC_INSTALLED_PROGRAM "${dayarc_bindir}/dayarc")
else()
  set(DAYARC_INSTALLED_PROGRAM "${CMAKE_INSTALL_PREFIX}/${dayarc_bindir}/dayarc")
endif()
# The entry quotes the path; these characters would need escapes of their
# own there.
if(DAYARC_INSTALLED_PROGRAM MATCHES "[\"`$\\\\%\n]")
  message(FATAL_ERROR "The program's path may not hold \" ` $ \\ or %: ${DAYARC_INSTALLED_PROGRAM}")
endif()

if(dayarc_autostart_dir)
  set(directory "${dayarc_autostart_dir}")
elseif(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  # Sessions look in $XDG_CONFIG_DIRS, /etc/xdg unless set otherwise.
  set(directory "/etc/xdg/autostart")
else()
  set(directory "${CMAKE_INSTALL_PREFIX}/etc/xdg/autostart")
endif()

configure_file("${dayarc_entry_template}" "${dayarc_entry}" @ONLY)
file(INSTALL DESTINATION "${directory}" TYPE FILE FILES "${dayarc_entry}")
