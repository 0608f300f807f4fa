# The Debian package (scripts/package): `cpack -G DEB` in a build configured with
# CMAKE_INSTALL_PREFIX=/usr makes orvane_VERSION_ARCH.deb in the build folder. Its dependencies
# come from dpkg-shlibdeps; the package adds no setuid bit and no capability: the occupancy
# check uses the unprivileged ping socket.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Orvane developers")
set(CPACK_PACKAGE_CONTACT "The Orvane developers <orvane@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "wizard that installs network cameras")
set(CPACK_PACKAGE_DESCRIPTION
    "Orvane finds the network (IP) cameras on the local network, also those at a\n"
    "factory address in another subnet, and gives a chosen camera new network\n"
    "settings, a web port and a name, or new WiFi settings, authorised by the\n"
    "camera's account. It then checks that the camera answers at its new address.\n"
    "orvane-cli does the same from a terminal.")
list(JOIN CPACK_PACKAGE_DESCRIPTION "" CPACK_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PACKAGE_FILE_NAME orvane)  # replaced by the Debian form below
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # orvane_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://orvane.localhost/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Without it the completion of orvane-cli that the package installs does nothing.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS bash-completion)
# libveskor is the package's own: dpkg-shlibdeps finds it in the package, and the package
# states it (shlibs), and the library cache is refreshed by the ldconfig trigger.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The ufw profile is the administrator's to edit: a conffile.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/packaging/conffiles
     "${CMAKE_INSTALL_FULL_SYSCONFDIR}/ufw/applications.d/orvane\n")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/packaging/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/packaging/conffiles
                                       ${CMAKE_CURRENT_BINARY_DIR}/packaging/triggers)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})
include(CPack)
