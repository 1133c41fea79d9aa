/*
 * Draws a finished report, one page at a time, onto any paged Qt device: a PDF file, a printer, or
 * the pages of a print preview. Every output first gets paper the size of the document's page with
 * no margins (set_paper), then paint_all opens a painter and calls paint_page once per page,
 * starting a new sheet between pages. paint_page turns tenths of a millimetre into device dots
 * using the device's resolution, so one document draws the same at any dpi. write_pdf and
 * print_document report failure through a message, while preview only shows the pages.
 */
#include "runtime/qt/report_render.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>

#include "runtime/qt/units.h"

namespace vel::qt {
namespace {

// Decimal columns are drawn right-aligned; any alignment not listed here falls back to left.
Qt::Alignment align_of(ui::Align a) {
  switch (a) {
    case ui::Align::Right: case ui::Align::Decimal: return Qt::AlignRight;
    case ui::Align::Center: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
  }
}

// Text and line colours need a pen, so a colour the model leaves unset or invalid draws black,
// whereas a fill goes through color() directly and an invalid one means no fill.
QColor or_black(int32_t c) {
  QColor q = color(c);
  return q.isValid() ? q : QColor(Qt::black);
}

}  // namespace

void paint_page(QPainter& p, const ui::ReportDocument& doc, int index, double dpi) {
  if (index < 0 || index >= static_cast<int>(doc.pages.size())) return;
  // At 300 dpi k is about 1.181, so a 100-unit (10 mm) wide item becomes about 118 dots wide.
  const double k = dpi / 254.0;  // dots per tenth of a millimetre
  auto rect = [&](const ui::Rect& r) { return QRectF(r.x * k, r.y * k, r.w * k, r.h * k); };
  for (const ui::Primitive& x : doc.pages[index].items) {
    switch (x.kind) {
      case ui::Primitive::Kind::Text: {
        QFont f = font_of(x.font, QFont("DejaVu Sans", 9));
        // A size of zero or below falls back to 9 points, matching the default font.
        f.setPointSizeF(x.font.size > 0 ? x.font.size : 9);
        p.setFont(f);
        p.setPen(or_black(x.color));
        const int flags = x.multi_line ? (Qt::TextWordWrap | Qt::AlignTop | align_of(x.align))
                                       : (Qt::TextSingleLine | Qt::AlignVCenter | align_of(x.align));
        QString text = qstr(x.text);
        // A single-line item shows its whole text on one line, with each line break turned into a
        // space.
        if (!x.multi_line) text.replace('\n', ' ');
        p.drawText(rect(x.at), flags, text);
        break;
      }
      case ui::Primitive::Kind::Box: {
        QPen pen(or_black(x.color));
        // The pen is at least one dot wide so thin rules stay visible: a 2-unit pen at 300 dpi is
        // about 2.36 dots, and a 0.5-unit pen is raised to 1.
        pen.setWidthF(std::max(1.0, x.pen * k));
        p.setPen(x.pen > 0 ? pen : QPen(Qt::NoPen));
        const QColor fill = color(x.fill);
        p.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
        p.drawRect(rect(x.at));
        // Clears the fill again so a later box without a fill is not painted with this one's
        // brush.
        p.setBrush(Qt::NoBrush);
        break;
      }
      case ui::Primitive::Kind::Line: {
        QPen pen(or_black(x.color));
        pen.setWidthF(std::max(1.0, x.pen * k));
        p.setPen(pen);
        // The line runs from (x, y) to (x + w, y + h), so w and h are the offsets to its end
        // point, not a size.
        p.drawLine(QPointF(x.at.x * k, x.at.y * k), QPointF((x.at.x + x.at.w) * k, (x.at.y + x.at.h) * k));
        break;
      }
      case ui::Primitive::Kind::Image: {
        // The item's text is a path to the image file; a file that does not load is skipped
        // without error.
        QImage img(qstr(x.text));
        if (!img.isNull()) p.drawImage(rect(x.at), img);
        break;
      }
    }
  }
}

void set_paper(QPagedPaintDevice& device, const ui::ReportDocument& doc) {
  // The document's width and height are as drawn; a landscape page is a turned one.
  const double w = doc.paper_width / 10.0, h = doc.paper_height / 10.0;
  // QPageSize takes the short side first: a 2970 by 2100 document gives 297 by 210 mm, so the size
  // is set as 210 by 297 and the orientation becomes Landscape.
  QPageSize size(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Millimeter);
  device.setPageLayout(QPageLayout(size, w > h ? QPageLayout::Landscape : QPageLayout::Portrait,
                                   QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

static bool paint_all(QPagedPaintDevice& device, const ui::ReportDocument& doc, double dpi,
                      QString* error) {
  QPainter p;
  if (!p.begin(&device)) {
    if (error) *error = "cannot start drawing on the output";
    return false;
  }
  for (int i = 0; i < static_cast<int>(doc.pages.size()); ++i) {
    // Starts a new sheet before each page except the first, because the painter already begins on
    // a blank page.
    if (i > 0) device.newPage();
    paint_page(p, doc, i, dpi);
  }
  // The painter's end result is the result, so a document with no pages still succeeds only if the
  // device could be opened and closed.
  return p.end();
}

bool write_pdf(const ui::ReportDocument& doc, const QString& path, QString* error) {
  // Written beside the target and renamed, so a failed run leaves no broken file.
  const QString tmp = path + ".part";
  {
    // The writer lives in this block so that it is destroyed, and the file closed, before the
    // rename below.
    QPdfWriter pdf(tmp);
    pdf.setResolution(300);
    pdf.setTitle(qstr(doc.title));
    pdf.setCreator("VelRun");
    set_paper(pdf, doc);
    if (!paint_all(pdf, doc, 300, error)) {
      QFile::remove(tmp);
      // When drawing fails without a message of its own (for example the painter's end fails), a
      // generic one naming the target is given.
      if (error && error->isEmpty()) *error = "cannot write " + path;
      return false;
    }
  }
  // QFile::rename does not replace an existing file, so any earlier file of that name is removed
  // first.
  QFile::remove(path);
  if (!QFile::rename(tmp, path)) {
    QFile::remove(tmp);
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

bool print_document(const ui::ReportDocument& doc, QPrinter& printer, QString* error) {
  printer.setDocName(qstr(doc.title));
  // Full page puts the painter's origin at the paper's corner rather than inside the printable
  // margins, which matches the zero margins set_paper gives.
  printer.setFullPage(true);
  set_paper(printer, doc);
  return paint_all(printer, doc, printer.resolution(), error);
}

void preview(const ui::ReportDocument& doc, QPrinter& printer, QWidget* parent) {
  printer.setFullPage(true);
  set_paper(printer, doc);
  QPrintPreviewDialog dlg(&printer, parent);
  dlg.setWindowTitle(qstr(doc.title.empty() ? "Print Preview" : doc.title));
  dlg.resize(900, 700);
  // The preview asks for the pages through this signal whenever it needs to draw them; drawing
  // errors are not shown here. Capturing doc by reference holds because exec below keeps this
  // function running until the dialog closes.
  QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&doc](QPrinter* pr) {
    QString err;
    paint_all(*pr, doc, pr->resolution(), &err);
  });
  // The save action is added to the preview's own tool bar; if the dialog has none, there is no
  // save action.
  if (auto* bar = dlg.findChild<QToolBar*>()) {
    bar->addSeparator();
    QAction* save = bar->addAction("Save as PDF...");
    QObject::connect(save, &QAction::triggered, &dlg, [&doc, &dlg] {
      QString path = QFileDialog::getSaveFileName(&dlg, "Save as PDF", QDir::homePath(), "PDF (*.pdf)");
      if (path.isEmpty()) return;
      // A name typed without the extension gets ".pdf" added, matching case-insensitively, so
      // "Report.PDF" is kept as it is.
      if (!path.endsWith(".pdf", Qt::CaseInsensitive)) path += ".pdf";
      QString err;
      write_pdf(doc, path, &err);
    });
  }
  dlg.exec();
}

}  // namespace vel::qt
