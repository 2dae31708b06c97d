# The colour-picker resource bundle "ColorPicker": every image under this
# folder, at the bundle's root (":/RGBGamut.png", ":/images/..."). README.md
# (picker pages and buttons) and ColorPicker.md (colour library) beside this
# file say which script draws each picture.
file(GLOB_RECURSE COLORPICKER_RESOURCE_FILES CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_LIST_DIR}/*.png")
set(COLORPICKER_RESOURCE_BASE "${CMAKE_CURRENT_LIST_DIR}")
