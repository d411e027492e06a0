/*
 * Shows the program's open and save dialogs, unless a FileDialogOverride has put a handler in
 * place; then the handler answers and no window appears. The handler lives in one function-local
 * static. Each override swaps its own handler in and puts back the one it replaced when destroyed,
 * so overrides have to end in the reverse order of their creation.
 */
#include "shell/file_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QRegularExpression>

namespace hd {
namespace {

FileDialogHandler& currentHandler() {
    static FileDialogHandler handler;
    return handler;
}

}  // namespace

QString chooseFile(const FileDialogRequest& request) {
    if (const FileDialogHandler& handler = currentHandler()) return handler(request);
    const bool save = request.kind == FileDialogRequest::Kind::Save;
    QFileDialog dialog(QApplication::activeWindow(), request.title, request.folder, request.filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(request.defaultSuffix);
    // A name typed without a suffix takes that of the filter chosen ("*.csv").
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& filter) {
                         const QRegularExpressionMatch suffix =
                             QRegularExpression(QStringLiteral("\\*\\.(\\w+)")).match(filter);
                         // For "pliki danych (*.dts)" the capture is "dts". A filter without a
                         // "*.x" pattern leaves the previous suffix in place.
                         if (suffix.hasMatch()) dialog.setDefaultSuffix(suffix.captured(1));
                     });
    // Both a cancel and an accepted dialog with nothing selected give an empty path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

FileDialogOverride::FileDialogOverride(FileDialogHandler handler)
    : previous_(std::exchange(currentHandler(), std::move(handler))) {}

FileDialogOverride::~FileDialogOverride() {
    currentHandler() = std::move(previous_);
}

}  // namespace hd
