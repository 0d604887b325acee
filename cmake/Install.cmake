# Install rules: the application bundle under lib/orvane-keyturn with the command bin/orvane-keyturn
# leading to it, and what a Linux desktop reads: the menu entry, the icon in the hicolor theme,
# AppStream metadata, the manual page, the licence and the changelog.
#
# The bundle's place and the command's name are also known to
# platform/linux/posix/xdg_autostart_login_items.cpp, which makes the autostart entry start the
# command.
set(KEYTURN_APP_ID example.orvane.keyturn)
set(keyturn_bundle_destination lib/orvane-keyturn/OrvaneKeyturn.app)
set(keyturn_doc_destination share/doc/orvane-keyturn)
set(keyturn_generated ${CMAKE_BINARY_DIR}/packaging)
set(keyturn_packaging_sources ${CMAKE_SOURCE_DIR}/packaging)

# Installing (and so packaging) builds nothing first: scripts/package.sh builds the installed
# targets itself, so a package never waits for the tests and benchmarks to build.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

find_program(KEYTURN_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(KEYTURN_GZIP gzip REQUIRED)

# The icon theme's PNGs, rendered from the drawing at build time so that they always match it.
set(keyturn_installed_files)
foreach(size IN ITEMS 16 22 24 32 48 64 128 256 512)
  set(directory ${keyturn_generated}/icons/hicolor/${size}x${size}/apps)
  add_custom_command(
    OUTPUT ${directory}/${KEYTURN_APP_ID}.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${directory}
    COMMAND ${KEYTURN_RSVG_CONVERT} --width ${size} --height ${size} --format png
            --output ${directory}/${KEYTURN_APP_ID}.png ${CMAKE_SOURCE_DIR}/Resources/AppIcon.svg
    DEPENDS ${CMAKE_SOURCE_DIR}/Resources/AppIcon.svg
    VERBATIM)
  list(APPEND keyturn_installed_files ${directory}/${KEYTURN_APP_ID}.png)
endforeach()

# A file compressed as Debian's documentation is: gzip -9 with no name and no time stamp, so
# the same input always gives the same bytes.
function(keyturn_gzip source output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${KEYTURN_GZIP} -9 -n -c ${source} > ${output}
    DEPENDS ${source}
    VERBATIM)
endfunction()

# The manual page: its list of input-source names printed by a tool linked with the providers'
# registry, so the page names exactly what --input-sources accepts.
add_executable(keyturn_input_source_names ${keyturn_packaging_sources}/tools/input_source_names.cpp)
target_link_libraries(keyturn_input_source_names PRIVATE keyturn_linux_input_sources)
add_custom_command(
  OUTPUT ${keyturn_generated}/orvane-keyturn.1
  COMMAND keyturn_input_source_names > ${keyturn_generated}/input_source_names.roff
  COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${keyturn_packaging_sources}/orvane-keyturn.1.in
          -DNAMES=${keyturn_generated}/input_source_names.roff
          -DOUTPUT=${keyturn_generated}/orvane-keyturn.1 -DPROJECT_VERSION=${PROJECT_VERSION}
          -P ${CMAKE_SOURCE_DIR}/cmake/ConfigureManualPage.cmake
  DEPENDS keyturn_input_source_names ${keyturn_packaging_sources}/orvane-keyturn.1.in
          ${CMAKE_SOURCE_DIR}/cmake/ConfigureManualPage.cmake
  VERBATIM)
add_custom_target(keyturn_manual_page DEPENDS ${keyturn_generated}/orvane-keyturn.1)
keyturn_gzip(${keyturn_generated}/orvane-keyturn.1 ${keyturn_generated}/orvane-keyturn.1.gz)
keyturn_gzip(${keyturn_packaging_sources}/changelog ${keyturn_generated}/changelog.gz)
list(APPEND keyturn_installed_files
  ${keyturn_generated}/orvane-keyturn.1.gz ${keyturn_generated}/changelog.gz)
add_custom_target(keyturn_installed_files ALL DEPENDS ${keyturn_installed_files})
add_dependencies(keyturn_installed_files keyturn_manual_page)

# The licence in the machine-readable copyright format: its text from LICENSE, each line
# indented by one blank and an empty line written as " .".
file(READ ${CMAKE_SOURCE_DIR}/LICENSE keyturn_license)
string(FIND "${keyturn_license}" "Permission is hereby granted" keyturn_permission_start)
string(SUBSTRING "${keyturn_license}" ${keyturn_permission_start} -1 keyturn_license)
string(STRIP "${keyturn_license}" keyturn_license)
string(REPLACE "\n" "\n " keyturn_license " ${keyturn_license}")
string(REPLACE "\n \n" "\n .\n" KEYTURN_LICENSE_TEXT "${keyturn_license}")
configure_file(${keyturn_packaging_sources}/copyright.in ${keyturn_generated}/copyright @ONLY)

# The command: a relative link, so the installed tree works under any prefix.
file(CREATE_LINK ../${keyturn_bundle_destination}/Contents/MacOS/OrvaneKeyturn
  ${keyturn_generated}/orvane-keyturn SYMBOLIC)

install(TARGETS OrvaneKeyturn RUNTIME DESTINATION ${keyturn_bundle_destination}/Contents/MacOS)
# Beside the bundle, where the program looks for it; 0755 root:root here, setgid by postinst.
install(TARGETS orvane-keyturn-modkeys RUNTIME DESTINATION lib/orvane-keyturn)
install(DIRECTORY ${KEYTURN_APP_BUNDLE}/ DESTINATION ${keyturn_bundle_destination}
  PATTERN MacOS EXCLUDE)
install(FILES ${keyturn_generated}/orvane-keyturn DESTINATION bin)
install(FILES ${keyturn_packaging_sources}/${KEYTURN_APP_ID}.desktop
  DESTINATION share/applications)
install(FILES ${keyturn_packaging_sources}/${KEYTURN_APP_ID}.metainfo.xml
  DESTINATION share/metainfo)
install(DIRECTORY ${keyturn_generated}/icons/ DESTINATION share/icons)
install(FILES ${CMAKE_SOURCE_DIR}/Resources/AppIcon.svg
  DESTINATION share/icons/hicolor/scalable/apps RENAME ${KEYTURN_APP_ID}.svg)
install(FILES ${keyturn_generated}/orvane-keyturn.1.gz DESTINATION share/man/man1)
install(FILES ${keyturn_generated}/changelog.gz ${keyturn_generated}/copyright
  DESTINATION ${keyturn_doc_destination})
