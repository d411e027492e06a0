#include "shell/file_dialog.h"

#include <QApplication>
#include <QFileDialog>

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
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

FileDialogOverride::FileDialogOverride(FileDialogHandler handler)
    : previous_(std::exchange(currentHandler(), std::move(handler))) {}

FileDialogOverride::~FileDialogOverride() {
    currentHandler() = std::move(previous_);
}

}  // namespace hd
