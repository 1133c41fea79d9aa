/*
 * Converts between the model's dialog units and Qt pixels, and maps model colours, CP1250 strings,
 * fonts and keys to their Qt forms and back. init_units sets the two scale factors from a base
 * font, and every unit conversion here reads those factors. Until init_units runs, the conversions
 * use fixed defaults.
 */
#include "runtime/qt/units.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <cmath>

#include "runtime/core/text.h"
#include "runtime/ui/events.h"

namespace vel::qt {
namespace {
double g_x = 1.75, g_y = 1.875;  // pixels per dialog unit
}

void init_units(const QFont& base) {
  // The average width of the letters, as dialog units have always been measured.
  QFontMetrics fm(base);
  const QString letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // A horizontal unit is a quarter of the average letter width, taken over the 52 letters, and a
  // vertical unit is an eighth of the line height.
  g_x = fm.horizontalAdvance(letters) / 52.0 / 4.0;
  g_y = fm.height() / 8.0;
}

// Rounds to the nearest pixel. With the default 1.75, dlu_x(10) is int(17.5 + 0.5) = 18.
int dlu_x(int units) { return static_cast<int>(units * g_x + 0.5); }
int dlu_y(int units) { return static_cast<int>(units * g_y + 0.5); }
int px_to_dlu_x(int px) { return static_cast<int>(px / g_x + 0.5); }
int px_to_dlu_y(int px) { return static_cast<int>(px / g_y + 0.5); }

// Rounds up, so the units returned cover every pixel: 18 px at 1.75 gives 10.29 and so 11. The
// 1e-9 stops a quotient lying a hair above a whole number from rising by one.
int px_to_dlu_x_up(int px) { return static_cast<int>(std::ceil(px / g_x - 1e-9)); }
int px_to_dlu_y_up(int px) { return static_cast<int>(std::ceil(px / g_y - 1e-9)); }

QRect dlu_rect(const ui::Rect& r) { return QRect(dlu_x(r.x), dlu_y(r.y), dlu_x(r.w), dlu_y(r.h)); }

QColor color(int32_t c) {
  if (c == ui::kNoColor || c < 0) return QColor();
  // The low byte is red, then green, then blue, so 0x0000FF gives pure red.
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

QString qstr(std::string_view s) {
  const std::string u = cp1250_to_utf8(s);
  return QString::fromUtf8(u.data(), static_cast<qsizetype>(u.size()));
}

std::string cp1250(const QString& s) { return utf8_to_cp1250(s.toUtf8().toStdString()); }

QFont font_of(const ui::Font& f, const QFont& base) {
  QFont q = base;
  if (!f.name.empty()) q.setFamily(qstr(f.name));
  if (f.size > 0) q.setPointSize(f.size);
  // Weight is reduced to two steps: 600 and above is bold, and any other positive weight is
  // normal.
  if (f.weight > 0) q.setWeight(f.weight >= 600 ? QFont::Bold : QFont::Normal);
  q.setItalic(f.italic);
  q.setUnderline(f.underline);
  return q;
}

int modifier_bits(Qt::KeyboardModifiers m) {
  int bits = 0;
  if (m & Qt::ShiftModifier) bits |= ui::key::Shift;
  if (m & Qt::ControlModifier) bits |= ui::key::Ctrl;
  if (m & Qt::AltModifier) bits |= ui::key::Alt;
  return bits;
}

int key_code(const QKeyEvent* e) {
  namespace k = ui::key;
  int base = 0;
  const int q = e->key();
  switch (q) {
    case Qt::Key_Return: case Qt::Key_Enter: base = k::Enter; break;
    case Qt::Key_Tab: base = k::Tab; break;
    // Returned at once, so no modifier bits are added to ShiftTab.
    case Qt::Key_Backtab: return k::ShiftTab;
    case Qt::Key_Escape: base = k::Esc; break;
    case Qt::Key_Backspace: base = k::Backspace; break;
    case Qt::Key_Space: base = k::Space; break;
    case Qt::Key_PageUp: base = k::PgUp; break;
    case Qt::Key_PageDown: base = k::PgDn; break;
    case Qt::Key_End: base = k::End; break;
    case Qt::Key_Home: base = k::Home; break;
    case Qt::Key_Left: base = k::Left; break;
    case Qt::Key_Up: base = k::Up; break;
    case Qt::Key_Right: base = k::Right; break;
    case Qt::Key_Down: base = k::Down; break;
    case Qt::Key_Insert: base = k::Insert; break;
    case Qt::Key_Delete: base = k::Delete; break;
    default:
      // F5 gives k::F1 + 4. Letters and digits keep Qt's code, which is the ASCII code of the
      // uppercase letter or digit. Any other key gives 0, even with modifiers held.
      if (q >= Qt::Key_F1 && q <= Qt::Key_F12) base = k::F1 + (q - Qt::Key_F1);
      else if ((q >= Qt::Key_A && q <= Qt::Key_Z) || (q >= Qt::Key_0 && q <= Qt::Key_9)) base = q;
      else return 0;
  }
  return base | modifier_bits(e->modifiers());
}

}  // namespace vel::qt
