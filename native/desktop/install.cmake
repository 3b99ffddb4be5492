# The installed program. Each version lives in a folder of its own and one link names the version in
# use, so an update unpacks beside the running version and switches that link with one rename:
#   PREFIX/lib/vellumtide/<version>/bin/vellumtide
#   PREFIX/lib/vellumtide/current -> <version>
#   PREFIX/bin/vellumtide -> ../lib/vellumtide/current/bin/vellumtide
# The desktop entry and the icons sit in the standard places, so the program appears in the
# desktop's application menu.
install(TARGETS vellumtide RUNTIME DESTINATION lib/vellumtide/${PROJECT_VERSION}/bin)

foreach(icon 16:16x16 24:24x24 32:32x32 48:48x48 64:64x64 128:128x128 256:128x128@2x)
  string(REPLACE ":" ";" parts ${icon})
  list(GET parts 0 size)
  list(GET parts 1 name)
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/icons/${name}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME com.vellumtide.desktop.png)
endforeach()

# The links and the entry's Exec line name the prefix given at install time (cmake --install --prefix).
set(vt_entry_template ${CMAKE_CURRENT_SOURCE_DIR}/desktop/com.vellumtide.desktop.desktop.in)
install(CODE "
  set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  file(CREATE_LINK ${PROJECT_VERSION} \"\${root}/lib/vellumtide/current\" SYMBOLIC)
  file(MAKE_DIRECTORY \"\${root}/bin\")
  file(CREATE_LINK ../lib/vellumtide/current/bin/vellumtide \"\${root}/bin/vellumtide\" SYMBOLIC)
  # One Exec argument, quoted by the Desktop Entry rules.
  set(VT_EXEC \"\${CMAKE_INSTALL_PREFIX}/bin/vellumtide\")
  foreach(special \"\\\\\\\\\" \"\\\"\" \"`\" \"\\$\")
    string(REPLACE \"\${special}\" \"\\\\\\\\\${special}\" VT_EXEC \"\${VT_EXEC}\")
  endforeach()
  string(REPLACE \"%\" \"%%\" VT_EXEC \"\${VT_EXEC}\")
  set(VT_EXEC \"\\\"\${VT_EXEC}\\\"\")
  configure_file(\"${vt_entry_template}\" \"\${root}/share/applications/com.vellumtide.desktop.desktop\" @ONLY)
  message(STATUS \"Installing: \${root}/share/applications/com.vellumtide.desktop.desktop\")
")
