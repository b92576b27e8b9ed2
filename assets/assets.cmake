# The program's image assets and fonts, built into zorvek_ui's resources:
#   :/assets/icon/<name>.png, <name>@2x.png   rendered from assets/icon/<name>.svg at build time
#   :/assets/fonts/Roboto-*.ttf               copied from Debian's fonts-roboto
# An icon's SVG gives its 1x size in its width and height (20 px for the interface's icons); the
# 2x rendition keeps it crisp on high-density screens and at the few larger sizes.
# Included by src/CMakeLists.txt once zorvek_ui exists.

find_program(ZORVEK_RSVG_CONVERT rsvg-convert REQUIRED)
set(ZORVEK_ROBOTO_DIR "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF"
    CACHE PATH "Folder holding the Roboto-*.ttf faces (package fonts-roboto)")

set(zorvek_assets_out "${CMAKE_BINARY_DIR}/assets")
file(GLOB zorvek_icon_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/assets/icon/*.svg")
set(zorvek_asset_files)
foreach(svg IN LISTS zorvek_icon_sources)
    get_filename_component(name "${svg}" NAME_WE)
    set(png "${zorvek_assets_out}/icon/${name}.png")
    set(png2x "${zorvek_assets_out}/icon/${name}@2x.png")
    add_custom_command(
        OUTPUT "${png}" "${png2x}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${zorvek_assets_out}/icon"
        COMMAND "${ZORVEK_RSVG_CONVERT}" --zoom=1 --format=png "--output=${png}" "${svg}"
        COMMAND "${ZORVEK_RSVG_CONVERT}" --zoom=2 --format=png "--output=${png2x}" "${svg}"
        DEPENDS "${svg}"
        COMMENT "Rendering icon ${name}"
        VERBATIM)
    list(APPEND zorvek_asset_files "${png}" "${png2x}")
endforeach()

foreach(face Regular Medium Bold Italic)
    set(ttf "${ZORVEK_ROBOTO_DIR}/Roboto-${face}.ttf")
    if(NOT EXISTS "${ttf}")
        message(FATAL_ERROR "${ttf} is missing: install fonts-roboto or set ZORVEK_ROBOTO_DIR")
    endif()
    configure_file("${ttf}" "${zorvek_assets_out}/fonts/Roboto-${face}.ttf" COPYONLY)
    list(APPEND zorvek_asset_files "${zorvek_assets_out}/fonts/Roboto-${face}.ttf")
endforeach()

qt_add_resources(zorvek_ui "zorvek_assets"
    PREFIX "/assets"
    BASE "${zorvek_assets_out}"
    FILES ${zorvek_asset_files})

# The application icon for the pages the browser sign-in answers with, which the core library
# builds without the QML module: :/zorvek-core/icon/app_icon_128.png. A file's name inside the
# resources is a property of the file, set by the first call that lists it, so this call uses the
# same BASE as the one above: a different one would be ignored.
qt_add_resources(zorvek_core "zorvek_core_assets"
    PREFIX "/zorvek-core"
    BASE "${zorvek_assets_out}"
    FILES "${zorvek_assets_out}/icon/app_icon_128.png")
