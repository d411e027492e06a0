/*
 * Off-screen printout widget. fill() resets and loads the fields, then one of two timers calls
 * runPrintDialog with a renderer that draws the fields through printPrintout. previewReportFile
 * loads a saved report file and starts the preview timer the same way.
 */
#include "report/printout.h"

#include <QFile>
#include <QPrinter>
#include <stdexcept>

#include "report/print_dialog.h"
#include "report_file/report_file.h"
#include "shell/message_box.h"
#include "shell/screen_controls.h"

namespace hd {

TForm_Wydruk::TForm_Wydruk()
    : PrintTimer(makeScreenTimer(QStringLiteral("PrintTimer"), this)),
      PreviewTimer(makeScreenTimer(QStringLiteral("PreviewTimer"), this)) {
    setObjectName(QStringLiteral("Form_Wydruk"));
    // A default QPrinter that is not valid means no printing at all, so construction is refused
    // before the timers are connected.
    if (!QPrinter().isValid()) throw std::runtime_error("no printer can be set up");
    connect(PrintTimer, &QTimer::timeout, this, &TForm_Wydruk::PrintTimerTimer);
    connect(PreviewTimer, &QTimer::timeout, this, &TForm_Wydruk::PreviewTimerTimer);
}

void TForm_Wydruk::fill(const PrintoutHeader& headerLines, const ReportContent& content) {
    // Assigning a default PrintoutFields to the base part clears every field, fault lines
    // included, before the new content goes in.
    static_cast<PrintoutFields&>(*this) = {};
    setHeaderLines(headerLines);
    setReport(content);
}

bool TForm_Wydruk::previewReportFile(const QString& path) {
    const std::optional<ReportContent> content =
        readReportFile(QFile::encodeName(path).constData());
    // When the file yields no content, the fields stay as they were and no preview starts.
    if (!content) return false;
    fill(readHeaderLines(), *content);
    PreviewTimer->start();
    return true;
}

void TForm_Wydruk::render(QPrinter& printer) const {
    // A failed print is reported to the user here, since the dialog callers get no result back.
    if (!printPrintout(*this, printer))
        showMessage(kMessageCaption, QStringLiteral("Nie udało się wydrukować raportu."),
                    QMessageBox::Critical);
}

void TForm_Wydruk::PrintTimerTimer() {
    runPrintDialog(PrintDialogKind::Print, [this](QPrinter& printer) { render(printer); });
}

void TForm_Wydruk::PreviewTimerTimer() {
    runPrintDialog(PrintDialogKind::Preview, [this](QPrinter& printer) { render(printer); });
}

}  // namespace hd
