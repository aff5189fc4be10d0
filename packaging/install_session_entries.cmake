# Run by cmake --install: writes the XDG autostart entry and the systemd
# user unit for the program as installed, and installs them. Set by the
# caller: dayarc_bindir, dayarc_datadir, dayarc_autostart_dir and
# dayarc_user_unit_dir (either may be empty), dayarc_packaging (the
# templates' folder), dayarc_output (a folder of the build).

if(IS_ABSOLUTE "${dayarc_bindir}")
  set(DAYARC_INSTALLED_PROGRAM "${dayarc_bindir}/dayarc")
else()
  set(DAYARC_INSTALLED_PROGRAM "${CMAKE_INSTALL_PREFIX}/${dayarc_bindir}/dayarc")
endif()
# Both files quote the path; these characters would need escapes of their
# own there.
if(DAYARC_INSTALLED_PROGRAM MATCHES "[\"`$\\\\%\n]")
  message(FATAL_ERROR "The program's path may not hold \" ` $ \\ or %: ${DAYARC_INSTALLED_PROGRAM}")
endif()

if(dayarc_autostart_dir)
  set(autostart "${dayarc_autostart_dir}")
elseif(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  # Sessions look in $XDG_CONFIG_DIRS, /etc/xdg unless set otherwise.
  set(autostart "/etc/xdg/autostart")
elseif(DEFINED ENV{HOME} AND CMAKE_INSTALL_PREFIX STREQUAL "$ENV{HOME}/.local")
  # An install for oneself: the user's own autostart folder.
  if(DEFINED ENV{XDG_CONFIG_HOME} AND IS_ABSOLUTE "$ENV{XDG_CONFIG_HOME}")
    set(autostart "$ENV{XDG_CONFIG_HOME}/autostart")
  else()
    set(autostart "$ENV{HOME}/.config/autostart")
  endif()
else()
  set(autostart "${CMAKE_INSTALL_PREFIX}/etc/xdg/autostart")
endif()

if(dayarc_user_unit_dir)
  set(units "${dayarc_user_unit_dir}")
elseif(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(units "/usr/lib/systemd/user")
else()
  # PREFIX/share/systemd/user is on systemd's search path for ~/.local
  # ($XDG_DATA_HOME), /usr/local and every other folder of $XDG_DATA_DIRS.
  if(IS_ABSOLUTE "${dayarc_datadir}")
    set(units "${dayarc_datadir}/systemd/user")
  else()
    set(units "${CMAKE_INSTALL_PREFIX}/${dayarc_datadir}/systemd/user")
  endif()
endif()

configure_file("${dayarc_packaging}/dayarc.desktop.in" "${dayarc_output}/dayarc.desktop" @ONLY)
configure_file("${dayarc_packaging}/dayarc.service.in" "${dayarc_output}/dayarc.service" @ONLY)
file(INSTALL DESTINATION "${autostart}" TYPE FILE FILES "${dayarc_output}/dayarc.desktop")
file(INSTALL DESTINATION "${units}" TYPE FILE FILES "${dayarc_output}/dayarc.service")
