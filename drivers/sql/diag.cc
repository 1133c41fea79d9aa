/*
 * Resets the diagnostic state and removes the bracketed parts from server messages.
 */
#include "drivers/sql/diag.h"

namespace vel::sql {

void DiagState::reset() {
  status = 0;
  sqlstate[0] = '\0';
  native = 0;
  message.clear();
  first.clear();
}

std::string DiagState::cleaned() const { return clean_message(message); }

std::string clean_message(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  size_t pos = 0;
  while (pos < raw.size()) {
    // Example: "[a][b]Syntax error" gives "Syntax error", while "x [y" stays whole.
    const size_t open = raw.find('[', pos);
    if (open == std::string_view::npos) break;
    const size_t close = raw.find(']', open + 1);
    if (close == std::string_view::npos) break;
    out.append(raw.substr(pos, open - pos));
    pos = close + 1;
  }
  out.append(raw.substr(pos));
  return out;
}

}  // namespace vel::sql
