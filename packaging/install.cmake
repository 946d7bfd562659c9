# The installed layout (GNU folders under any prefix) and the Debian package made from it with
# `cpack -G DEB`. Included from the top-level CMakeLists.txt after the programs are defined.

set(WING_APP_ID "org.wingdivergence.WingDivergence")
set(WING_PACKAGING_DIR "${CMAKE_CURRENT_LIST_DIR}")

# Programs. wingdiv is defined in cli/, the desktop program in app/
install(TARGETS wing-divergence wingdiv RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The Python module, into the folder where Debian's python3 looks for packages of the distribution
# (not the multiarch library folder, which Python does not search).
if(TARGET wingdiv_python)
  # Optional: scripts/run.sh builds only the two programs before it installs them to start one.
  install(TARGETS wingdiv_python LIBRARY DESTINATION lib/python3/dist-packages OPTIONAL)
endif()

# The resource folder that the installed program reads (see WING_RESOURCE_RELDIR).
install(FILES resources/Divergence_Intro.txt resources/logo.png DESTINATION ${WING_DATA_DIR})

# Menu entry, AppStream metadata and the icon in the hicolor theme, under the name the menu entry uses.
install(FILES ${WING_PACKAGING_DIR}/${WING_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${WING_PACKAGING_DIR}/${WING_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The wing file's type (*.wing), which the menu entry opens: a double-click in a file manager starts
# the program on the file. Debian's shared-mime-info trigger rebuilds the type cache on install.
install(FILES ${WING_PACKAGING_DIR}/${WING_APP_ID}.mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME ${WING_APP_ID}.xml)
install(FILES resources/icons/wing-divergence.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 48 128 256)
  install(FILES resources/icons/wing-divergence-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME wing-divergence.png)
endforeach()

# Debian wants manual pages and the change log compressed with gzip -9n: no name, no time stamp, so two
# builds give the same bytes. Compresses a copy of `input` in `out_dir` at build time and appends the
# compressed file to the list `outputs`.
find_program(WING_GZIP gzip REQUIRED)
function(wing_gzip input out_dir outputs)
  get_filename_component(name ${input} NAME)
  file(MAKE_DIRECTORY ${out_dir})
  add_custom_command(OUTPUT ${out_dir}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${input} ${out_dir}/${name}
    COMMAND ${WING_GZIP} -9nf ${out_dir}/${name}
    DEPENDS ${input}
    COMMENT "Compressing ${name}"
    VERBATIM)
  set(${outputs} ${${outputs}} ${out_dir}/${name}.gz PARENT_SCOPE)
endfunction()

# Manual pages, written in roff with the version filled in at configure time.
set(man_outputs)
foreach(page wing-divergence.1 wingdiv.1)
  configure_file(${WING_PACKAGING_DIR}/man/${page}.in ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
  wing_gzip(${PROJECT_BINARY_DIR}/man/${page} ${PROJECT_BINARY_DIR}/man/gz man_outputs)
endforeach()
install(FILES ${man_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Debian wants the copyright and a compressed change log in share/doc/<package>.
set(doc_outputs)
wing_gzip(${WING_PACKAGING_DIR}/changelog ${PROJECT_BINARY_DIR}/doc doc_outputs)
add_custom_target(compressed_docs ALL DEPENDS ${man_outputs} ${doc_outputs})
install(FILES ${WING_PACKAGING_DIR}/copyright ${doc_outputs}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/wing-divergence)
# Examples: wing files of the initial form, of the same wing without taper and of a wing given by a
# stepped table of sections on an elastic root, and the script that draws the divergence speed over
# eccentricity and taper with the Python module.
install(FILES ${WING_PACKAGING_DIR}/examples/defaults.wing ${WING_PACKAGING_DIR}/examples/uniform.wing
              ${WING_PACKAGING_DIR}/examples/stepped.wing ${WING_PACKAGING_DIR}/examples/stepped_sections.csv
              ${PROJECT_SOURCE_DIR}/examples/divergence_contour.py
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/wing-divergence/examples)

if(TARGET wingdiv_python)
  math(EXPR Python_VERSION_MINOR_NEXT "${Python_VERSION_MINOR} + 1")
endif()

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
# The Python module is built for one Python version and hands its arrays over as numpy arrays.
if(TARGET wingdiv_python)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "python3 (>= ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}~), python3 (<< ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR_NEXT}), python3-numpy")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The synopsis is the summary above; the extended description follows it.
set(CPACK_PACKAGE_DESCRIPTION_FILE ${WING_PACKAGING_DIR}/description.txt)
include(CPack)
