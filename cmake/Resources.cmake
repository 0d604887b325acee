# The resource bundle (strings tables and icon) and the application bundle layout:
#   build/OrvaneKeyturn_OrvaneKeyturn.bundle/<code>.lproj/Localizable.strings
#   build/OrvaneKeyturn.app/Contents/{MacOS/OrvaneKeyturn, Info.plist, Resources/...}
#   build/OrvaneKeyturn.app/OrvaneKeyturn_OrvaneKeyturn.bundle/...
set(KEYTURN_APP_BUNDLE "${CMAKE_BINARY_DIR}/OrvaneKeyturn.app")
set(KEYTURN_APP_RESOURCE_BUNDLE "${KEYTURN_APP_BUNDLE}/OrvaneKeyturn_OrvaneKeyturn.bundle")

file(GLOB_RECURSE keyturn_resource_files CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/Resources/*.strings ${CMAKE_SOURCE_DIR}/Resources/AppIcon.icns)

configure_file(${CMAKE_SOURCE_DIR}/cmake/Info.plist.in ${CMAKE_BINARY_DIR}/Info.plist @ONLY)

set(keyturn_resource_stamp ${CMAKE_BINARY_DIR}/resources.stamp)
add_custom_command(
  OUTPUT ${keyturn_resource_stamp}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${KEYTURN_BUILD_RESOURCE_BUNDLE}
          ${KEYTURN_APP_RESOURCE_BUNDLE} ${KEYTURN_APP_BUNDLE}/Contents/Resources
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/Resources
          ${KEYTURN_BUILD_RESOURCE_BUNDLE}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/Resources
          ${KEYTURN_APP_RESOURCE_BUNDLE}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/Resources
          ${KEYTURN_APP_BUNDLE}/Contents/Resources
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/Info.plist
          ${KEYTURN_APP_BUNDLE}/Contents/Info.plist
  COMMAND ${CMAKE_COMMAND} -E touch ${keyturn_resource_stamp}
  DEPENDS ${keyturn_resource_files} ${CMAKE_BINARY_DIR}/Info.plist
  COMMENT "Copying resources into the resource and application bundles")
add_custom_target(keyturn_resources ALL DEPENDS ${keyturn_resource_stamp})
