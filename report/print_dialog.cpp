/*
 * Single entry point for print and preview dialogs: it builds a high-resolution printer with the
 * report's page layout, then either hands it to a handler installed by a PrintDialogOverride or
 * shows the real dialog. Overrides nest, each saving the handler it replaced and restoring it when
 * destroyed.
 */
#include "report/print_dialog.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "report/printout_layout.h"

namespace hd {
namespace {

PrintDialogHandler& currentHandler() {
    static PrintDialogHandler handler;
    return handler;
}

}  // namespace

void runPrintDialog(PrintDialogKind kind, const PageRenderer& render) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(reportPageLayout());
    // An empty std::function tests false, so with no override installed the real dialogs follow.
    if (const PrintDialogHandler& handler = currentHandler()) {
        handler(kind, printer, render);
        return;
    }
    QWidget* parent = QApplication::activeWindow();
    if (kind == PrintDialogKind::Print) {
        QPrintDialog dialog(&printer, parent);
        if (dialog.exec() == QDialog::Accepted) render(printer);
        return;
    }
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(QStringLiteral("Podgląd wydruku"));
    // Whenever the preview needs its pages it emits paintRequested with its own printer, and
    // render draws onto that one.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&render](QPrinter* target) { render(*target); });
    preview.exec();
}

PrintDialogOverride::PrintDialogOverride(PrintDialogHandler handler)
    : previous_(std::exchange(currentHandler(), std::move(handler))) {}

PrintDialogOverride::~PrintDialogOverride() {
    currentHandler() = std::move(previous_);
}

}  // namespace hd
