/*
 * Opens the --trace file and connects its failures to a warning message. If the file cannot be
 * created, the warning is shown at once and no trace is returned. Otherwise a failure reported
 * later from the trace's own thread is queued onto the application object, so the message box
 * opens in the GUI thread.
 */
#include "app/program_trace.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "recording/recording_file.h"
#include "shell/message_box.h"

namespace hd {
namespace {

void showTraceFailure(const std::string& path, int error) {
    showMessage(
        kMessageCaption,
        QStringLiteral("Nie można zapisać śladu transmisji:\n%1\n(%2)\n"
                       "Program działa dalej bez zapisu śladu.")
            .arg(QString::fromStdString(path), QString::fromStdString(fileErrorReason(error))),
        QMessageBox::Warning);
}

}  // namespace

std::unique_ptr<ByteTrace> openProgramTrace(const std::string& path) {
    int openError = 0;
    auto trace = ByteTrace::toFile(path, &openError);
    if (!trace) {
        showTraceFailure(path, openError);
        return nullptr;
    }
    // Failures the program would otherwise drop also go into this trace.
    trace->receiveDroppedFailures();
    // The trace fails on its own thread; the message belongs to the screens'.
    trace->onFailure([path](int error) {
        // The queued connection runs the lambda later from the event loop of the application
        // object's thread, not on the trace's thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [path, error] { showTraceFailure(path, error); },
            Qt::QueuedConnection);
    });
    return trace;
}

}  // namespace hd
