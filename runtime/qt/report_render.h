// Drawing finished report pages (ui::ReportDocument) on paper: a PDF file, a printer,
// or the print preview. Texts are converted from Windows-1250 and drawn with the
// fonts the report names (DejaVu Sans by default, which has every Serbian letter).
// Must run on the thread of the Qt application (a QGuiApplication must exist).
#pragma once
#include <QString>

#include "runtime/ui/report_page.h"

class QPainter;
class QPrinter;
class QPagedPaintDevice;
class QWidget;

namespace vel::qt {

// Draws page `index` (0-based) on a painter whose device has `dpi` dots per inch.
void paint_page(QPainter& p, const ui::ReportDocument& doc, int index, double dpi);
// Sets the device's page to the document's paper, without margins.
void set_paper(QPagedPaintDevice& device, const ui::ReportDocument& doc);

// Writes the document as a PDF file. False with *error on failure (nothing half
// written is left under that name).
bool write_pdf(const ui::ReportDocument& doc, const QString& path, QString* error);
// Prints every page on the printer as it is set up.
bool print_document(const ui::ReportDocument& doc, QPrinter& printer, QString* error);
// The print preview: page by page, zoom, print, and save as PDF. Returns when closed.
void preview(const ui::ReportDocument& doc, QPrinter& printer, QWidget* parent);

}  // namespace vel::qt
