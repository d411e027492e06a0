#pragma once
// Every print and print preview dialog of the program goes through
// runPrintDialog, so that tests can answer them without a window.

#include <functional>

class QPrinter;

namespace hd {

enum class PrintDialogKind {
    Print,    // the system's print dialog, then the pages on the chosen printer
    Preview,  // a modal preview of the pages, from which the user can print
};

// Draws every page onto the printer.
using PageRenderer = std::function<void(QPrinter&)>;

// Runs the dialog on a printer set up for A4 portrait with the report's
// margins. With no printer installed the print dialog offers a PDF file.
void runPrintDialog(PrintDialogKind kind, const PageRenderer& render);

using PrintDialogHandler =
    std::function<void(PrintDialogKind kind, QPrinter& printer, const PageRenderer& render)>;

// While one exists, runPrintDialog hands the prepared printer and the renderer
// to `handler` instead of showing a dialog.
class PrintDialogOverride {
public:
    explicit PrintDialogOverride(PrintDialogHandler handler);
    ~PrintDialogOverride();
    PrintDialogOverride(const PrintDialogOverride&) = delete;
    PrintDialogOverride& operator=(const PrintDialogOverride&) = delete;

private:
    PrintDialogHandler previous_;
};

}  // namespace hd
