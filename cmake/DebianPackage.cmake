# The Debian package, made by CPack's DEB generator from the install rules:
#   cpack --config build/CPackConfig.cmake -B build  ->  build/orvane-keyturn_<version>_amd64.deb
# (scripts/package.sh). Library dependencies come from dpkg-shlibdeps; Qt's plugins are
# loaded at run time, so the one the icon needs is named by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane-keyturn)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Orvane Labs")
set(CPACK_PACKAGE_CONTACT "Orvane Labs <keyturn@orvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "switch keyboard layouts with Shift and a second modifier key")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${CMAKE_SOURCE_DIR}/packaging/description)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://orvane.example/keyturn/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The ICNS reader of the application icon.
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-image-formats-plugins)
# The interface offers Chinese, Japanese and Korean, which need a CJK font to be legible.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS fonts-noto-cjk)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# The modifier-key helper ships 0755 root:root; postinst makes it setgid "input" through
# dpkg-statoverride (unless the administrator chose otherwise), creating the group with
# addgroup when the system has none, and postrm drops the override.
list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${CMAKE_SOURCE_DIR}/packaging/postinst ${CMAKE_SOURCE_DIR}/packaging/postrm)
string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", adduser")

include(CPack)
