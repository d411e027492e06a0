#pragma once
// A screen's list saved as a report file and shown again from it.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/options_menu.h"
#include "report/print_dialog.h"
#include "report/vehicle_data_dialog.h"
#include "screen_program.h"
#include "shell/file_dialog.h"

namespace hd::test {

// "Zapisz" of a screen: the vehicle data dialog, filled in by `fill`, saves
// the report as `name` in "Wydruki"; then "Drukuj z pliku" of the options
// opens it in the printout. Returns the print dialogs that were opened.
inline std::vector<PrintDialogKind> saveAndPrintAgain(
    const ScreenProgram& program, QAbstractButton& save, const char* name,
    const std::function<void(TForm_KonfigWydruk2&)>& fill) {
    const QString file =
        QString::fromStdString((fileLocations().writableFile("Wydruki") / name).string());
    const FileDialogOverride chooseReport([&](const FileDialogRequest&) { return file; });
    auto& dialog = program.screen<TForm_KonfigWydruk2>(ScreenRole::VehicleData);
    QTimer::singleShot(1, [&] {
        EXPECT_TRUE(waitUntil([&] { return dialog.isVisible(); }));
        fill(dialog);
        dialog.B_OK->click();
    });
    save.click();  // returns when the dialog has closed
    EXPECT_EQ(dialog.reportMode(), ReportMode::Save);
    if (!std::filesystem::exists(file.toStdString())) {
        ADD_FAILURE() << "no report " << file.toStdString();
        return {};
    }
    std::vector<PrintDialogKind> dialogs;
    const PrintDialogOverride preview(
        [&](PrintDialogKind kind, QPrinter&, const PageRenderer&) { dialogs.push_back(kind); });
    program.main().B_OPCJE->click();
    program.screen<TForm_Opcje>(ScreenRole::OptionsMenu).B_DRUKUJ->click();
    EXPECT_TRUE(waitUntil([&] { return !dialogs.empty(); }));
    return dialogs;
}

}  // namespace hd::test
