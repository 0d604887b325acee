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

# The GNOME Shell extension, one folder per format (43-44, 45 and later), each extension.js made
# of its format's head, the shared service and its format's tail:
#   build/OrvaneKeyturn.app/Contents/Resources/gnome-shell/<43|45>/<uuid>/{metadata.json,extension.js}
set(KEYTURN_GNOME_EXTENSION_UUID "keyturn-input-sources@orvane.example")
set(keyturn_extension_source ${CMAKE_SOURCE_DIR}/gnome-shell-extension)
set(keyturn_extension_outputs)
foreach(shell 43 45)
  set(folder ${KEYTURN_APP_BUNDLE}/Contents/Resources/gnome-shell/${shell}/${KEYTURN_GNOME_EXTENSION_UUID})
  set(parts ${keyturn_extension_source}/shell-${shell}/head.js
    ${keyturn_extension_source}/input_sources_service.js ${keyturn_extension_source}/shell-${shell}/tail.js)
  add_custom_command(
    OUTPUT ${folder}/extension.js ${folder}/metadata.json
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_COMMAND} -E cat ${parts} > ${folder}/extension.js
    COMMAND ${CMAKE_COMMAND} -E copy ${keyturn_extension_source}/shell-${shell}/metadata.json ${folder}/
    DEPENDS ${parts} ${keyturn_extension_source}/shell-${shell}/metadata.json ${keyturn_resource_stamp}
    COMMENT "GNOME Shell extension for GNOME ${shell}")
  list(APPEND keyturn_extension_outputs ${folder}/extension.js)
endforeach()
add_custom_target(keyturn_gnome_extension ALL DEPENDS ${keyturn_extension_outputs})
add_dependencies(keyturn_gnome_extension keyturn_resources)
