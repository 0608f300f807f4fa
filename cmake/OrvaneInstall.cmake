# Where `cmake --install` puts things (GNUInstallDirs, so a distribution's layout holds):
#   bin/                      orvane and orvane-cli, the programs a user starts
#   LIBDIR/                   libveskor.so.N, the search library (no development files)
#   libexec/orvane/           orvane-crashbox, started by the crash filter only
#   share/orvane/             the default config.ini and settings.ini, the string files by
#                             language (config.en.ini, config.zh.ini)
# camsim, orvane-gallery and the tests are development tools and stay in the build tree.
# The programs find the library and the data from their own folder, so an installed tree
# still works when it is unpacked somewhere else (dpkg-deb -x, a tarball in /opt).
include(GNUInstallDirs)

set(ORVANE_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/orvane)
set(ORVANE_INSTALL_HELPERDIR ${CMAKE_INSTALL_LIBEXECDIR}/orvane)

# The paths from the programs' folder to the library, the data and the helpers.
function(_orvane_from_bindir out target_dir)
  file(RELATIVE_PATH _relative /${CMAKE_INSTALL_BINDIR} /${target_dir})
  set(${out} ${_relative} PARENT_SCOPE)
endfunction()
_orvane_from_bindir(ORVANE_LIB_FROM_PROGRAM ${CMAKE_INSTALL_LIBDIR})
_orvane_from_bindir(ORVANE_DATA_FROM_PROGRAM ${ORVANE_INSTALL_DATADIR})
_orvane_from_bindir(ORVANE_HELPERS_FROM_PROGRAM ${ORVANE_INSTALL_HELPERDIR})
