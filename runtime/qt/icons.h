// Icons by the names the program gives them ("truck.ico", "~checkon.ico",
// "WAVCRFIRST.ICO").
//
// A name is looked up as a file: as given (relative to the working directory), then
// without regard to case in the working directory and in each folder of the
// environment variable VEL_ICON_PATH (folders separated by ":"). A leading "~" (an
// icon linked into the program) is dropped. When no file is found, the names of the
// icons the shared windows use (the browse toolbar's, the check marks of list
// columns, ...) get a stand-in drawn from the desktop's own icons, so the buttons
// still show what they do; any other name gives no icon (a null QIcon).
//
// Qt thread only; found icons are remembered.
#pragma once
#include <QIcon>
#include <string_view>

namespace vel::qt {

// name: Windows-1250.
QIcon find_icon(std::string_view name);
// True when find_icon(name) would give an icon.
bool has_icon(std::string_view name);

}  // namespace vel::qt
