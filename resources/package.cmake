# A Debian package of what `cmake --install` installs, made by `cpack -G DEB` in a build folder:
# dpkg-shlibdeps works out the libraries' packages from the programs themselves, so the package pulls
# in exactly what this build links; the Qt platform plugins, which Qt opens at run time, are named by
# hand.
set(CPACK_PACKAGE_NAME pairwick)
set(CPACK_PACKAGE_VENDOR "The Pairwick developers")
set(CPACK_PACKAGE_CONTACT "The Pairwick developers <support@pairwick.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "clean a folder tree of duplicate pictures, videos and audio")
set(CPACK_PACKAGE_DESCRIPTION
    "Pairwick fingerprints every picture, video and audio file of a folder tree, sorts the copies of a \
kept file from the look-alikes, and moves them into Duplicates and For Review folders or to the trash, \
with a log that undoes every move. It has a window (pairwick) and a command line (pairwick-scan).")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://github.com/pairwick/pairwick")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Qt's own texts (the standard buttons and dialogs) in the user's language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)
