#pragma once
// Every file dialog of the program goes through chooseFile, so that tests can
// answer it without a window.

#include <QString>
#include <functional>

namespace hd {

struct FileDialogRequest {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    QString title;
    QString folder;         // where the dialog starts
    QString filter;         // Qt's form: "pliki danych (*.dts)"
    QString defaultSuffix;  // added to a name typed without one
};

// Runs the dialog modally; the chosen file's path, or empty when cancelled. A
// save dialog asks before replacing an existing file.
QString chooseFile(const FileDialogRequest& request);

using FileDialogHandler = std::function<QString(const FileDialogRequest&)>;

// While one exists, chooseFile asks `handler` instead of showing a dialog.
class FileDialogOverride {
public:
    explicit FileDialogOverride(FileDialogHandler handler);
    ~FileDialogOverride();
    FileDialogOverride(const FileDialogOverride&) = delete;
    FileDialogOverride& operator=(const FileDialogOverride&) = delete;

private:
    FileDialogHandler previous_;
};

}  // namespace hd
