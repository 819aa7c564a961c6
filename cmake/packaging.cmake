# Installing the toolset as a Linux desktop program (the FHS and XDG places
# under the prefix: programs in bin/, manual pages, launchers, AppStream data,
# file types and icons under share/), and its Debian package, built by CPack
# with `make package`.

set(ZEN_PROGRAMS arcex arcpack rastex sonex mshex zipex zenconv mkdemo ZentharRipper Gyrolume)
foreach(program ${ZEN_PROGRAMS})
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zenthar-toolset)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Tessary)
set(CPACK_PACKAGE_CONTACT "Zenthar toolset developers <toolset@tessary.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "modder's toolset for the data files of the game Zenthar")
set(CPACK_PACKAGE_DESCRIPTION
  "ZentharRipper, the resource explorer, and Gyrolume, the model viewer, with the console
programs arcex, arcpack, rastex, sonex, mshex, zipex, zenconv and mkdemo: they open,
explain and convert the game's PAK archives, planar bitmaps, palettes, meshes and
sound effects.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)  # the debugging information stays in the build
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The libraries the programs link are found by dpkg-shlibdeps; Qt's window
# system plugins are loaded, not linked, and so named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, pulseaudio")
include(CPack)
