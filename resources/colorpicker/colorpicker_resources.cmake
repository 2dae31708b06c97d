# The colour-picker resource bundle "ColorPicker": every image under this
# folder, at the bundle's root (":/RGBGamut.png", ":/images/..."). images/WarningIndication.png
# is drawn by tools/make_warning_icon.py, the colour library's icons by
# tools/make_library_icons.py (see ColorPicker.md).
file(GLOB_RECURSE COLORPICKER_RESOURCE_FILES CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_LIST_DIR}/*.png")
set(COLORPICKER_RESOURCE_BASE "${CMAKE_CURRENT_LIST_DIR}")
