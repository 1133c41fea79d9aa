// Conversions at the screen's edge: dialog units to pixels, Windows colour values to
// QColor, Windows-1250 runtime text to QString and back, key events to key codes.
#pragma once
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <string>
#include <string_view>

#include "runtime/ui/window_spec.h"

class QKeyEvent;

namespace vel::qt {

// Dialog units: a quarter of the average character width across, an eighth of the
// character height down, of the application font.
void init_units(const QFont& base);
int dlu_x(int units);
int dlu_y(int units);
int px_to_dlu_x(int px);
int px_to_dlu_y(int px);
// Rounded up: the dialog units a thing of px pixels needs to fit in.
int px_to_dlu_x_up(int px);
int px_to_dlu_y_up(int px);
QRect dlu_rect(const ui::Rect& r);

// kNoColor gives an invalid QColor (the widget's default).
QColor color(int32_t windows_color);

QString qstr(std::string_view cp1250);
std::string cp1250(const QString& s);

// A font as the runtime describes it, on top of a base font.
QFont font_of(const ui::Font& f, const QFont& base);

// The runtime's key code of a key event (events.h key::), 0 for a key it does not
// name (a lone modifier).
int key_code(const QKeyEvent* e);
int modifier_bits(Qt::KeyboardModifiers m);

}  // namespace vel::qt
