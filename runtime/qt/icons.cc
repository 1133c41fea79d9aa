#include "runtime/qt/icons.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include "runtime/qt/units.h"

namespace vel::qt {
namespace {

// Pairs a lower-case base name with the style pixmap used when no file of that name is found.
struct StandIn {
  const char* name;  // lower case, without the extension
  QStyle::StandardPixmap pixmap;
};
// stand_in scans this in order and takes the first match; several names may share one pixmap.
constexpr StandIn kStandIns[] = {
    {"wavcrfirst", QStyle::SP_MediaSkipBackward}, {"wavcrprior", QStyle::SP_MediaSeekBackward},
    {"wavcrup", QStyle::SP_ArrowUp},              {"wafind", QStyle::SP_FileDialogContentsView},
    {"wavcrdown", QStyle::SP_ArrowDown},          {"wavcrnext", QStyle::SP_MediaSeekForward},
    {"wavcrlast", QStyle::SP_MediaSkipForward},   {"wamark", QStyle::SP_DialogApplyButton},
    {"wainsert", QStyle::SP_FileDialogNewFolder}, {"wachange", QStyle::SP_FileDialogDetailedView},
    {"wadelete", QStyle::SP_TrashIcon},           {"waditto", QStyle::SP_BrowserReload},
    {"wavcrhelp", QStyle::SP_DialogHelpButton},   {"wachild", QStyle::SP_TitleBarNormalButton},
    {"qkqbe", QStyle::SP_FileDialogContentsView}, {"qkload", QStyle::SP_DialogOpenButton},
    {"calendar", QStyle::SP_FileDialogInfoView},  {"truck", QStyle::SP_ComputerIcon},
    {"exclamation", QStyle::SP_MessageBoxWarning}, {"question", QStyle::SP_MessageBoxQuestion},
};

// A check box as the style draws it, on or off, plain or dimmed.
QIcon check_icon(bool on, bool dim) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  QStyleOptionButton o;
  // A 14×14 box inside the 16×16 pixmap leaves a one-pixel transparent border all round.
  o.rect = QRect(1, 1, 14, 14);
  // Dimming leaves out State_Enabled, so the style draws its disabled look.
  o.state = (on ? QStyle::State_On : QStyle::State_Off) | (dim ? QStyle::State_None : QStyle::State_Enabled);
  o.palette = QApplication::palette();
  QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &o, &p);
  return QIcon(pm);
}

// Takes the lower-cased base name, e.g. "~CheckOn.ico" arrives as "checkon" and draws a checked,
// enabled box; a name matching nothing gives a null icon.
QIcon stand_in(const QString& base) {
  if (base == "checkon") return check_icon(true, false);
  if (base == "checkoff") return check_icon(false, false);
  if (base == "checkondim") return check_icon(true, true);
  if (base == "checkoffdim") return check_icon(false, true);
  for (const StandIn& s : kStandIns)
    if (base == QLatin1String(s.name)) return QApplication::style()->standardIcon(s.pixmap);
  return {};
}

// An existing path is returned as given. Otherwise only its file-name part is compared, ignoring
// case, with the files of the working directory and then of each VEL_ICON_PATH folder in order;
// the first match wins, and none gives an empty string.
QString find_file(const QString& name) {
  if (QFileInfo(name).isFile()) return name;
  const QString file = QFileInfo(name).fileName();
  QStringList dirs{QDir::currentPath()};
  // Empty entries are skipped, so "a::b" adds two folders.
  for (const QString& d : qEnvironmentVariable("VEL_ICON_PATH").split(':', Qt::SkipEmptyParts)) dirs << d;
  for (const QString& d : dirs) {
    QDir dir(d);
    for (const QString& entry : dir.entryList(QDir::Files))
      if (entry.compare(file, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
  }
  return {};
}

QIcon lookup(std::string_view name) {
  QString n = qstr(name).trimmed();
  // Only one leading "~" is removed, after trimming.
  if (n.startsWith('~')) n.remove(0, 1);
  if (n.isEmpty()) return {};
  const QString path = find_file(n);
  if (!path.isEmpty()) {
    QIcon icon(path);
    if (!icon.availableSizes().isEmpty() || !icon.pixmap(16, 16).isNull()) return icon;
  }
  // completeBaseName drops only the last extension: "a.b.ico" becomes "a.b".
  return stand_in(QFileInfo(n).completeBaseName().toLower());
}

}  // namespace

QIcon find_icon(std::string_view name) {
  static QHash<QByteArray, QIcon> found;
  // The key is the raw bytes, so names differing only in case or surrounding spaces get separate
  // cache entries even though they resolve alike.
  const QByteArray key(name.data(), static_cast<qsizetype>(name.size()));
  auto it = found.find(key);
  if (it == found.end()) it = found.insert(key, lookup(name));
  return *it;
}

bool has_icon(std::string_view name) { return !find_icon(name).isNull(); }

}  // namespace vel::qt
