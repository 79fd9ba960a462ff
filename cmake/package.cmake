# The Debian package, made by CPack from the install rules (make deb): the programs
# under /usr/bin, their data under /usr/share/tarno, the man pages, the documentation
# with the copyright file and the changelog. The name and version are the project's;
# the dependencies are computed from the programs by dpkg-shlibdeps.
set(TARNO_PACKAGE_MAINTAINER "tarno maintainers <maintainers@tarno.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT ${TARNO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cartridge-load calculations for internal ballistics")
# The extended description, after the summary line; CPack indents each line.
set(CPACK_PACKAGE_DESCRIPTION
    "tarno keeps a file of named cartridge-load calculations. For each load it
derives a velocity-against-travel curve and shows the velocity at every
barrel length from 1 to 30 inches. It is a menu-driven text-mode program
for terminals, with record and index files that survive a crash, an
on-line manual and a headless mode for scripted runs.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The control files with the modes Debian policy asks (0644, scripts 0755).
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)

include(CPack)
