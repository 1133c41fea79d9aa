/*
 * Clamps a window's position into the desktop work area and moves it only when the clamping
 * changed x or y.
 */
#include "app/desktop.h"

#include "runtime/ui/metrics.h"

namespace zok {

bool visible_on_desktop(vel::ui::Window& w) {
  const vel::ui::Rect d = vel::ui::screen_info().desktop;
  const vel::ui::Rect at = w.position(0);
  int x = at.x, y = at.y;
  if (x + at.w > d.x + d.w) x = d.x + d.w - at.w;
  if (y + at.h > d.y + d.h) y = d.y + d.h - at.h;
  // Left and top are clamped last: with d.x 0, d.w 800 and a window at x 100 with width 1000, x
  // first becomes -200, then 0.
  if (x < d.x) x = d.x;
  if (y < d.y) y = d.y;
  if (x == at.x && y == at.y) return false;
  return w.set_position(0, x, y);
}

}  // namespace zok
