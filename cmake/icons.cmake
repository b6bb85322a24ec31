# The icon set: drawn once as SVG (packaging/), made into the PNG sizes in
# the build's icons folder, and embedded into the window's shell as a
# GResource. There are no ICO or ICNS files: nothing on Linux reads them.

find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)

set(QUARN_ICON_SVG ${CMAKE_SOURCE_DIR}/packaging/app.quarn.launcher.svg)
set(QUARN_ICONS_DIR ${CMAKE_BINARY_DIR}/icons)
# Each PNG of the icons folder, its edge in pixels and the icon theme's
# folder it is installed to: the double-density 128 is the theme's 256.
set(QUARN_ICON_NAMES 32x32 128x128 128x128@2x)
set(QUARN_ICON_PIXELS 32 128 256)
set(QUARN_ICON_THEME_DIRS 32x32 128x128 256x256)

set(QUARN_ICON_PNGS "")
foreach(name px IN ZIP_LISTS QUARN_ICON_NAMES QUARN_ICON_PIXELS)
  set(png ${QUARN_ICONS_DIR}/${name}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUARN_ICONS_DIR}
    COMMAND ${RSVG_CONVERT} --width ${px} --height ${px} --format png --output ${png}
            ${QUARN_ICON_SVG}
    DEPENDS ${QUARN_ICON_SVG}
    COMMENT "Drawing the ${name} icon" VERBATIM)
  list(APPEND QUARN_ICON_PNGS ${png})
endforeach()
add_custom_target(quarn_icons ALL DEPENDS ${QUARN_ICON_PNGS})

# quarn_icons_register_resource() adds them to the process's resources.
enable_language(C)
set(QUARN_ICONS_RESOURCE ${CMAKE_BINARY_DIR}/generated/icons_resource.c)
add_custom_command(
  OUTPUT ${QUARN_ICONS_RESOURCE}
  COMMAND ${GLIB_COMPILE_RESOURCES} --generate-source --manual-register --c-name quarn_icons
          --sourcedir ${QUARN_ICONS_DIR} --target ${QUARN_ICONS_RESOURCE}
          ${CMAKE_SOURCE_DIR}/packaging/icons.gresource.xml
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/icons.gresource.xml ${QUARN_ICON_PNGS}
  COMMENT "Embedding the icons" VERBATIM)
set_source_files_properties(${QUARN_ICONS_RESOURCE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON
  SKIP_PRECOMPILE_HEADERS ON)
