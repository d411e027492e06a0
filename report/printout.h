#pragma once
// The printout: the report's fields and two one-shot timers that print it or
// open its preview once the dialog that filled it has closed. It is never
// shown itself.

#include <QTimer>
#include <QWidget>

#include "dispatch/dispatch_targets.h"
#include "report/header_lines.h"
#include "report/printout_layout.h"

class QPrinter;

namespace hd {

struct ReportContent;

class TForm_Wydruk : public QWidget, public PrintoutTarget, public PrintoutFields {
public:
    // Throws when no printer, not even a PDF file, can be set up: the program
    // then runs without printing.
    TForm_Wydruk();

    QTimer* PrintTimer;
    QTimer* PreviewTimer;

    // Empties every field, then puts in the header lines and the report.
    void fill(const PrintoutHeader& headerLines, const ReportContent& content);

    bool previewReportFile(const QString& path) override;

private:
    void PrintTimerTimer();
    void PreviewTimerTimer();
    void render(QPrinter& printer) const;
};

}  // namespace hd
