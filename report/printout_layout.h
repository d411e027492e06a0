#pragma once
// The printed fault report: on every page the page header (banner, version,
// the workshop's header lines and the vehicle data) and the page footer, and
// between them the fault lines, word-wrapped and flowing over as many pages
// as they need. Drawn directly with QPainter in the device's own pixels, from
// a design in pixels at 96 dpi.

#include <QPageLayout>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;

namespace hd {

struct ReportContent;

// What the printout shows.
struct PrintoutFields {
    QString LFirma1, LFirma2, LFirma3, LFirma4;  // the workshop's header lines
    QString LData;
    QString LMarka;
    QString LRejestracja;
    QString LPrzebieg;
    QString LSterownik;
    QString LWsc;
    QString LKodowanie;
    QStringList MKody;  // the fault lines

    // The seven values in the order of the vehicle data box.
    std::array<QString, 7> values() const {
        return {LData, LMarka, LRejestracja, LPrzebieg, LSterownik, LWsc, LKodowanie};
    }
    void setHeaderLines(const std::array<QString, 4>& lines);
    // The seven values and the fault lines.
    void setReport(const ReportContent& content);
};

// A4 portrait, 10 mm margins on all four sides.
QPageLayout reportPageLayout();

// Fixed texts of the printout.
inline const QString kWorkshopCaption = QStringLiteral("Dane warsztatu:");
inline const QString kFooterText =
    QStringLiteral("Raport wykonany programem diagnostycznym Harmodyne");

// The fault lines broken into printed rows and the rows into pages, for one
// device. There is always at least one page.
class PrintoutLayout {
public:
    PrintoutLayout(const PrintoutFields& fields, const QPaintDevice& device);

    int pageCount() const { return static_cast<int>(pages_.size()); }
    // The rows of the fault lines on one page.
    const QStringList& rows(int page) const { return pages_[static_cast<size_t>(page)]; }
    // Draws page `page` (from 0) with its header and footer.
    void drawPage(QPainter& painter, int page) const;

private:
    const PrintoutFields& fields_;
    const QPaintDevice& device_;
    std::vector<QStringList> pages_;
};

// Lays the printout out for the device and draws every page. False when the
// device cannot be painted on (a printer that refuses, a file not written).
bool printPrintout(const PrintoutFields& fields, QPagedPaintDevice& device);

}  // namespace hd
