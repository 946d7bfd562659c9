# The installed layout (GNU folders under any prefix) and the Debian package made from it with
# `cpack -G DEB`. Included from the top-level CMakeLists.txt after the programs are defined.

set(WING_APP_ID "org.wingdivergence.WingDivergence")
set(WING_PACKAGING_DIR "${CMAKE_CURRENT_LIST_DIR}")

# Programs. wingdiv is defined in cli/, the desktop program at the top level.
install(TARGETS wing-divergence RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET wingdiv)
  install(TARGETS wingdiv RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The resource folder that the installed program reads (see WING_RESOURCE_RELDIR).
install(FILES resources/Divergence_Intro.txt resources/logo.png DESTINATION ${WING_DATA_DIR})

# Menu entry, AppStream metadata and the icon in the hicolor theme, under the name the menu entry uses.
install(FILES ${WING_PACKAGING_DIR}/${WING_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${WING_PACKAGING_DIR}/${WING_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES resources/icons/wing-divergence.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 48 128 256)
  install(FILES resources/icons/wing-divergence-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME wing-divergence.png)
endforeach()

# Manual pages, written in roff with the version filled in at configure time, and compressed at build
# time as Debian wants them (gzip -9n: no name, no time stamp, so two builds give the same bytes).
find_program(WING_GZIP gzip REQUIRED)
set(man_pages wing-divergence.1)
if(TARGET wingdiv)
  list(APPEND man_pages wingdiv.1)
endif()
set(man_outputs)
foreach(page ${man_pages})
  configure_file(${WING_PACKAGING_DIR}/man/${page}.in ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
  set(out ${PROJECT_BINARY_DIR}/man/gz/${page}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_BINARY_DIR}/man/${page} ${PROJECT_BINARY_DIR}/man/gz/${page}
    COMMAND ${WING_GZIP} -9nf ${PROJECT_BINARY_DIR}/man/gz/${page}
    DEPENDS ${PROJECT_BINARY_DIR}/man/${page}
    COMMENT "Compressing the manual page ${page}"
    VERBATIM)
  list(APPEND man_outputs ${out})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_outputs})
install(FILES ${man_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Debian wants the copyright and a compressed change log in share/doc/<package>.
set(WING_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/wing-divergence)
set(changelog_gz ${PROJECT_BINARY_DIR}/doc/changelog.gz)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/doc ${PROJECT_BINARY_DIR}/man/gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E copy ${WING_PACKAGING_DIR}/changelog ${PROJECT_BINARY_DIR}/doc/changelog
  COMMAND ${WING_GZIP} -9nf ${PROJECT_BINARY_DIR}/doc/changelog
  DEPENDS ${WING_PACKAGING_DIR}/changelog
  COMMENT "Compressing the change log"
  VERBATIM)
add_custom_target(changelog ALL DEPENDS ${changelog_gz})
install(FILES ${WING_PACKAGING_DIR}/copyright ${changelog_gz} DESTINATION ${WING_DOC_DIR})

# The Debian package: wing-divergence_<version>_<arch>.deb, its library dependencies computed by
# dpkg-shlibdeps from the installed binaries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wing-divergence)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "3D Wing Divergence developers")
set(CPACK_PACKAGE_CONTACT "3D Wing Divergence developers <wing-divergence@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "static aeroelastic twist and divergence speed of a tapered wing")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The windows ask for Arial; Liberation Sans has its metrics, so the form and the plots keep their layout.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-liberation)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The synopsis is the summary above; the extended description follows it.
set(CPACK_PACKAGE_DESCRIPTION_FILE ${WING_PACKAGING_DIR}/description.txt)
include(CPack)
