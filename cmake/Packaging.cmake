# cmake/Packaging.cmake — the Debian package of qor and qor-cli, built from a build tree with
# `cpack -G DEB` (scripts/package.sh builds it from the release build and checks it): the
# programs, the desktop entry, the icons, the MIME type, the AppStream metainfo, the man pages
# and the formula guide (installed by ui/ and cli/), the Debian copyright and changelog, and the
# dependencies dpkg-shlibdeps reads from the programs' shared libraries.
include(GNUInstallDirs)

set(QOR_PACKAGE_MAINTAINER "QOR <qor@example.org>"
    CACHE STRING "Maintainer field of the Debian package: the teacher or service that builds it")

# Man pages and the Debian changelog (changelog.gz, the package being native), compressed
# without a time stamp so that two builds of one version give the same files.
find_program(QOR_GZIP gzip REQUIRED)
set(qor_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/qor)
set(qor_pages qor-cli)
if(QOR_BUILD_GUI)
  list(APPEND qor_pages qor)
endif()
set(qor_compressed)
foreach(page IN LISTS qor_pages)
  set(out ${CMAKE_BINARY_DIR}/package/${page}.1)
  add_custom_command(OUTPUT ${out}.gz
                     COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/docs/man/${page}.1 ${out}
                     COMMAND ${QOR_GZIP} -9nf ${out}
                     DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${page}.1 VERBATIM)
  list(APPEND qor_compressed ${out}.gz)
  install(FILES ${out}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

string(TIMESTAMP QOR_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)  # honours SOURCE_DATE_EPOCH
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${CMAKE_BINARY_DIR}/package/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/package/changelog.gz
                   COMMAND ${QOR_GZIP} -9nkf ${CMAKE_BINARY_DIR}/package/changelog
                   DEPENDS ${CMAKE_BINARY_DIR}/package/changelog VERBATIM)
list(APPEND qor_compressed ${CMAKE_BINARY_DIR}/package/changelog.gz)
add_custom_target(qor_package_files ALL DEPENDS ${qor_compressed})
install(FILES ${CMAKE_BINARY_DIR}/package/changelog.gz ${CMAKE_CURRENT_LIST_DIR}/debian/copyright
        DESTINATION ${qor_doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR QOR)
set(CPACK_PACKAGE_CONTACT ${QOR_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "workbench for teaching linear control engineering")
# The extended description as dpkg shows it: lines under 80 columns.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "QOR keeps up to 50 named transfer functions, continuous in p or discrete"
       "in z^-1, typed as short scripts such as G=1/p/(p+2). It draws Bode, Black"
       "and Nyquist diagrams and impulse, step and ramp responses, converts"
       "transfers between continuous and discrete time, designs controllers by"
       "pole placement and saves the whole set to a text file. Its interface is"
       "in French."
       "."
       "This package holds the desktop application qor and the command-line tool"
       "qor-cli.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(QOR_BUILD_GUI)
  # Loaded by Qt at run time, so dpkg-shlibdeps cannot see them: the X11 and Wayland platform
  # plugins; Qt's own French texts and a font with the accents are welcome.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-dejavu-core")
endif()
include(CPack)
