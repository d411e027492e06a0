#pragma once
// The help screen over the main screen, in a program folder of the test's
// own: the shipped help files of the build linked in, or help files the test
// compiles from sources of its own.

#include <gtest/gtest.h>

#include <QComboBox>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

#include "config/file_locations.h"
#include "help/help_area.h"
#include "help/help_screen.h"
#include "support/fake_screens.h"
#include "support/temp_folder.h"
#include "tools/datatool/help_source.h"

namespace hd::test {

inline const std::filesystem::path kBinDir = HARMODYNE_BIN_DIR;
inline const std::filesystem::path kTextsDir = HARMODYNE_TEXTS_DIR;

// The content files and pictures, and the index unless the test has its own.
inline void linkShippedHelp(const TempFolder& folder, bool withIndex = true) {
    for (const char* name : {"Audi.sys", "Seat.sys", "Skoda.sys", "VW.sys", "Rysunki"})
        std::filesystem::create_symlink(kBinDir / name, folder / name);
    if (withIndex) std::filesystem::create_symlink(kBinDir / "Help.db", folder / "Help.db");
}

// Help files from a help source of the test's own: the content file of its
// make (by `contentFile`) and the index of its rows and of `moreRows`.
inline void writeOwnHelp(const TempFolder& folder, std::string_view contentFile,
                         std::string_view source,
                         std::vector<datatool::HelpIndexRow> moreRows = {}) {
    const datatool::HelpSource parsed = datatool::parseHelpSource(source);
    const datatool::CompileResult compiled = datatool::compileHelpContent(parsed, contentFile);
    ASSERT_EQ(compiled.error, "");
    folder.write(contentFile, compiled.bytes);
    for (const auto& declared : parsed.rows)
        moreRows.push_back(declared.row);
    ASSERT_EQ(datatool::writeHelpIndex(folder / "Help.db", moreRows), "");
}

// The index rows of the shipped help sources.
inline std::vector<datatool::HelpIndexRow> shippedRows() {
    std::vector<datatool::HelpIndexRow> rows;
    for (const char* name : {"Audi", "Seat", "Skoda", "VW"}) {
        std::ifstream in(kTextsDir / (std::string(name) + ".sys.txt"), std::ios::binary);
        const datatool::HelpSource source = datatool::parseHelpSource(
            std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
        EXPECT_EQ(source.error, "") << name;
        for (const auto& declared : source.rows)
            rows.push_back(declared.row);
    }
    return rows;
}

constexpr ScreenEntry kHelpOnly[] = {{ScreenRole::Help, create<TForm_Pomoc>}};

class HelpScreenFixture : public ::testing::Test {
protected:
    HelpScreenFixture() {
        setFileLocations(
            FileLocations(folder / "harmodyne", true, {folder / "cfg", folder / "dat"}));
        globalSettings.windowWidth = 800;
        globalSettings.windowHeight = 600;
    }
    ~HelpScreenFixture() override {
        if (program && help().isVisible()) help().B_WYJDZ->click();
        program.reset();
        setFileLocations({});
    }

    // The main screen and the help screen, created once the folder is ready.
    void start() {
        program = std::make_unique<DispatchHarness>(kHelpOnly);
        program->main.applyLayout();
    }
    void startWithShippedHelp() {
        linkShippedHelp(folder);
        start();
    }
    void pressPomoc() { program->main.B_POMOC->click(); }
    void open() {
        pressPomoc();
        ASSERT_TRUE(help().isVisible());
    }

    TForm_Pomoc& help() const { return program->screen<TForm_Pomoc>(ScreenRole::Help); }
    QComboBox& box(HelpColumn column) const { return help().filter(column); }

    // Picks `value` in the filter as the user does.
    void choose(HelpColumn column, const QString& value) {
        QComboBox& list = box(column);
        const int index = list.findText(value);
        ASSERT_GE(index, 0) << value.toStdString() << " in " << list.objectName().toStdString();
        list.setCurrentIndex(index);
        emit list.activated(index);
    }
    void chooseRow(const datatool::HelpIndexRow& row) {
        for (size_t column = 0; column < row.size(); ++column)
            choose(static_cast<HelpColumn>(column), QString::fromStdString(row[column]));
    }

    std::set<std::string> items(HelpColumn column) const {
        std::set<std::string> shown;
        for (int i = 0; i < box(column).count(); ++i)
            shown.insert(box(column).itemText(i).toStdString());
        return shown;
    }
    HelpPage& page(size_t n) const { return *help().ScrollBox->pages[n]; }
    std::vector<QString> drawnTexts(size_t n = 0) const {
        std::vector<QString> texts;
        for (const HelpPage::Text& text : page(n).texts())
            texts.push_back(text.text);
        return texts;
    }

    TempFolder folder;
    std::unique_ptr<DispatchHarness> program;
};

}  // namespace hd::test
