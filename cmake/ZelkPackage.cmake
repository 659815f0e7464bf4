# The Debian package: `cpack -G DEB` in a configured and built folder writes
# zelk_<version>_<arch>.deb. Installs below /usr.
set(CPACK_PACKAGE_NAME zelk)
set(CPACK_PACKAGE_VENDOR "The Zelk developers")
set(CPACK_PACKAGE_CONTACT "The Zelk developers <zelk@localhost>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client for the Tavolin chat service")
set(CPACK_PACKAGE_DESCRIPTION
    "Zelk logs into a Tavolin chat server and takes part in any number of rooms at once, each in a tab, and in private conversations, each in a window of its own. It keeps daily logs, records nicknames and addresses seen, and offers moderation tools for room operators. The package also holds zelk-cli, a console client printing a session as JSON lines, and a local demo server for `zelk --demo`.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/search?q=zelk+tavolin")
# dpkg-shlibdeps (package dpkg-dev) reads the linked libraries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded with dlopen, so invisible to dpkg-shlibdeps: libcurl for pictures and
# the room user lists. The X11 and offscreen platform plugins come with
# libqt6gui6, which the linked Qt libraries already pull in.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 | libcurl3-gnutls")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n, speech-dispatcher, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "sqlite3")
include(CPack)
