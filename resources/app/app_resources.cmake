# The desktop program's resource bundle on app_shell:
#   ":/LMSStyleSheet.qss"       the application style sheet
#   ":/Resources/..."           icons and the splash picture (tools/appimages/make_app_images.py)
#   ":/fonts/Resources/..."     Open Sans and Liberation Sans from their Debian packages
set(app_resource_base "${CMAKE_CURRENT_LIST_DIR}")
set(app_resource_files
    "${app_resource_base}/LMSStyleSheet.qss"
    "${app_resource_base}/Resources/Lumaset.ico"
    "${app_resource_base}/Resources/splash.png"
    "${app_resource_base}/Resources/device-hxu.svg"
    "${app_resource_base}/Resources/device-corvel.svg"
    "${app_resource_base}/Resources/task-error.svg")
# The property rows: the undo button and the keypad's key images
# (tools/keypadkeys/make_keypad_key_images.py).
list(APPEND app_resource_files "${app_resource_base}/Resources/undo.svg")
foreach(key "" 1 2 5 6)
    list(APPEND app_resource_files
        "${app_resource_base}/Resources/BlackButton${key}.png"
        "${app_resource_base}/Resources/GrayButton${key}.png")
endforeach()
foreach(page settings address test effects)
    list(APPEND app_resource_files
        "${app_resource_base}/Resources/nav-${page}.svg"
        "${app_resource_base}/Resources/nav-${page}-off.svg")
endforeach()

# Fonts are taken from the installed packages (scripts/install-deps.sh):
# fonts-open-sans, and fonts-liberation in place of faces that Debian does
# not package. Each is filed under ":/fonts/Resources/<alias>".
set(app_fonts
    "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf|Open Sans regular.ttf"
    "/usr/share/fonts/truetype/open-sans/OpenSans-Semibold.ttf|Open Sans semibold.ttf"
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf|Liberation Sans regular.ttf"
    "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf|Liberation Sans bold.ttf")
set(app_font_files "")
foreach(entry IN LISTS app_fonts)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 font_path)
    list(GET parts 1 font_alias)
    if(EXISTS "${font_path}")
        set_source_files_properties("${font_path}" PROPERTIES QT_RESOURCE_ALIAS "${font_alias}")
        list(APPEND app_font_files "${font_path}")
    else()
        message(WARNING "Font ${font_path} not found: install fonts-open-sans and fonts-liberation")
    endif()
endforeach()

qt_add_resources(app_shell "LumasetResources"
    PREFIX "/"
    BASE "${app_resource_base}"
    FILES ${app_resource_files})
if(app_font_files)
    qt_add_resources(app_shell "LumasetFonts"
        PREFIX "/fonts/Resources"
        FILES ${app_font_files})
endif()

# The Address page's action-button arrow (tools/addressrender/make_dnarrow_icon.py).
qt_add_resources(app_shell "AddressPageResources"
    PREFIX "/"
    BASE "${app_resource_base}"
    FILES "${app_resource_base}/Resources/dnarrow.png")
