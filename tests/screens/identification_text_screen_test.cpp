// The identification text screen: the extended identification of the demo
// vehicle's CAN units opened from the function menu, a unit that cannot
// deliver it, the scan report mode, and saving the page as a text file.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "screen_program.h"
#include "screens/identification_text_screen.h"
#include "shell/file_dialog.h"

namespace hd {
namespace {

using nlohmann::json;
using test::ProgramSetup;
using test::ScreenProgram;
using test::waitUntil;

// Converts the screen's QString lines to std::string, so EXPECT_EQ can compare whole vectors
// against string literals and print both sides when they differ.
std::vector<std::string> lines(const TForm_ZaawansowanaId& screen) {
    std::vector<std::string> result;
    for (const QString& line : screen.lines())
        result.push_back(line.toStdString());
    return result;
}

// Reads the whole file in binary mode, so the "\n" endings are compared byte for byte. A file that
// cannot be opened gives an empty string.
std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each TEST_F builds its own ScreenProgram through open(). The screen pointer stays valid after
// the body runs, so checks after the page has closed can still read it.
class IdentificationTextTest : public ::testing::Test {
protected:
    // Connects over CAN to `address` and opens the page from "Informacje
    // dodatk.", running `body` while it is shown.
    void open(const char* address, std::string profile, const std::function<void()>& body) {
        // ASSERT_* in a void helper only leaves the helper. Callers wrap open() in
        // ASSERT_NO_FATAL_FAILURE, so a failed start or connection ends the test instead of going
        // on with a null screen.
        program = std::make_unique<ScreenProgram>(
            ProgramSetup{.connectionWay = "Tylko CAN", .profile = std::move(profile)});
        ASSERT_TRUE(program->started);
        ASSERT_TRUE(program->connectTo(address));
        // Fetched before whileOpen, because the body and the checks after it both use this
        // pointer.
        screen = &program->screen<TForm_ZaawansowanaId>(ScreenRole::AdvancedIdentification);
        program->whileOpen(*program->menu().B_PODST5, *screen, body);
    }
    // Waits for an exact count, not a minimum. The lines arrive with the unit's answers, so
    // reading them earlier could catch a partial page. The cast matches the signed size of the Qt
    // list to the unsigned count.
    bool waitForLines(size_t count) const {
        return waitUntil([&] { return static_cast<size_t>(screen->lines().size()) == count; });
    }
    // program is still null in a test that never called open(), and the menu may already be closed
    // by the test itself.
    void TearDown() override {
        if (program && program->menu().isVisible()) program->leaveMenu();
    }

    std::unique_ptr<ScreenProgram> program;
    TForm_ZaawansowanaId* screen = nullptr;
};

// Unit 11 delivers only the vehicle identification: a heading and one indented VIN line, with no
// empty line after them.
TEST_F(IdentificationTextTest, UnitReportingOnlyTheVehicleShowsJustTheVinGroup) {
    ASSERT_NO_FATAL_FAILURE(open("11", test::demoProfileText(), [&] {
        EXPECT_EQ(screen->L_INFORMACJE->text().toStdString(),
                  "ZAAWANSOWANE INFORMACJE O STEROWNIKU");
        ASSERT_TRUE(waitForLines(2));
        EXPECT_EQ(lines(*screen), (std::vector<std::string>{"Identyfikacja samochodu:",
                                                            "    Numer VIN:WVWZZZ1KZ6W612345"}));
    }));
    // Checked after the body returns, once whileOpen has closed the page. No message box was
    // requested along the way.
    EXPECT_FALSE(screen->visibleFlag());
    EXPECT_TRUE(program->messages.requests.empty());
}

// All six groups in their order, each followed by an empty line but the VIN;
// then "Zapisz": a name without extension gets ".txt", a cancelled dialog
// writes nothing and a file that cannot be written says so.
TEST_F(IdentificationTextTest, AllSixGroupsInOrderAndSavedAsText) {
    std::vector<std::string> shown;
    ASSERT_NO_FATAL_FAILURE(open("19", test::demoProfileText(), [&] {
        // The group sizes add up to 30, the same count asserted on the saved copy after the page
        // closes.
        ASSERT_TRUE(waitForLines(6 + 6 + 2 + 3 + 1 + 1 + 6 + 5));
        shown = lines(*screen);

        const std::filesystem::path saved = program->folder.path() / "raport.txt";
        std::vector<FileDialogRequest> asked;
        // The answers are handed out in click order: a name without extension, then an empty
        // string standing for a cancelled dialog, then a path in a folder that does not exist.
        std::vector<QString> answers{
            QString::fromStdString((program->folder.path() / "raport").string()), QString(),
            QStringLiteral("/nonexistent-folder/raport.txt")};
        const FileDialogOverride dialog([&](const FileDialogRequest& request) {
            asked.push_back(request);
            // Each dialog request takes the answer at its own position, so exactly three clicks of
            // "Zapisz" are expected.
            return answers[asked.size() - 1];
        });
        screen->B_ZAPISZ->click();
        ASSERT_TRUE(std::filesystem::exists(saved));
        // The file is expected to hold every shown line followed by "\n", including the last one,
        // and nothing else.
        std::string expected;
        for (const std::string& line : shown)
            expected += line + "\n";
        EXPECT_EQ(fileText(saved), expected);
        EXPECT_EQ(asked[0].kind, FileDialogRequest::Kind::Save);
        EXPECT_EQ(asked[0].filter.toStdString(), "pliki tekstowe (*.txt);;wszystkie pliki (*.*)");
        EXPECT_EQ(asked[0].defaultSuffix.toStdString(), "txt");

        // Removed so the cancelled save below can prove that it writes nothing.
        std::filesystem::remove(saved);
        screen->B_ZAPISZ->click();  // cancelled
        EXPECT_FALSE(std::filesystem::exists(saved));
        EXPECT_TRUE(program->messages.requests.empty());

        // The third answer points into a missing folder. The save fails with one critical message
        // that names the path and the reason, and the page stays open.
        screen->B_ZAPISZ->click();
        ASSERT_EQ(program->messages.requests.size(), 1u);
        EXPECT_EQ(program->messages.requests[0].text.toStdString(),
                  "Nie udało się zapisać pliku:\n/nonexistent-folder/raport.txt\n(folder nie "
                  "istnieje)");
        EXPECT_EQ(program->messages.requests[0].icon, QMessageBox::Critical);
        EXPECT_TRUE(screen->isVisible());
    }));

    std::vector<std::string> headings;
    size_t emptyLines = 0;
    // Empty lines are counted. Lines that do not start with a space are group headings; the rest
    // are indented values.
    for (const std::string& line : shown) {
        if (line.empty())
            ++emptyLines;
        else if (line[0] != ' ')
            headings.push_back(line);
    }
    EXPECT_EQ(headings,
              (std::vector<std::string>{"Informacje dodatkowe:", "Status pamięci Flash:",
                                        "Status programu:", "Informacje o sprzęcie:",
                                        "Identyfikacja samochodu:", "Identyfikacja samochodu:"}));
    EXPECT_EQ(emptyLines, 5u) << "after every group but the VIN";
    // Asserted so the indexes below stay in range.
    ASSERT_EQ(shown.size(), 30u);
    EXPECT_EQ(shown[1], "   Numer seryjny: VWZ7Z0F1234567");
    // With 30 lines, the last two are the VIN group and index 27 is the empty line before it. So
    // index 26 is the last line of the group before.
    EXPECT_EQ(shown[shown.size() - 4], "    Kod silnika: AWT");
    EXPECT_EQ(shown.back(), "    Numer VIN:WAUZZZ4B0YN012345");
}

TEST_F(IdentificationTextTest, UnitThatDeliversNoGroupShowsTheMessage) {
    // An empty object as the unit's extendedIdentification gives unit 19 no group to deliver.
    const json none = json::object();
    ASSERT_NO_FATAL_FAILURE(
        open("19", test::demoProfileWith("19", {{"extendedIdentification", none}}), [&] {
            // No line ever arrives, so the test waits for the failure message instead.
            ASSERT_TRUE(waitUntil([&] { return !program->messages.requests.empty(); }));
            EXPECT_TRUE(screen->lines().empty());
        }));
    // Read after the page has closed; the request list keeps the message.
    const MessageRequest& message = program->messages.requests[0];
    EXPECT_EQ(message.text.toStdString(),
              "Nie udało się odczytać dodatkowych informacji o sterowniku!");
    EXPECT_EQ(message.icon, QMessageBox::Critical);
}

// The scan's report mode, without a vehicle.
TEST(IdentificationTextScreenTest, ScanReportModeShowsTheReportLines) {
    // No profile and no connection: the report mode needs no unit.
    ScreenProgram program;
    ASSERT_TRUE(program.started);
    auto& screen = program.screen<TForm_ZaawansowanaId>(ScreenRole::AdvancedIdentification);
    // The report lines are shown exactly as given, including the row of 108 asterisks and the
    // empty string.
    const QStringList report{QString(108, QLatin1Char('*')), QStringLiteral("Sterownik:"),
                             QString(), QStringLiteral("Ilość kodów błędów: 1")};
    // Called before the screen is shown. It sets the ScanReport tag and the report heading.
    screen.prepareForScanReport(report);
    program.screens().show(ScreenRole::AdvancedIdentification);
    EXPECT_EQ(screen.tag(), TForm_ZaawansowanaId::ScanReport);
    EXPECT_EQ(screen.L_INFORMACJE->text().toStdString(), "WYNIK AUTOTESTU STEROWNIKÓW");
    EXPECT_EQ(screen.lines(), report);
    // close() returns false in this mode; only the return button hides it.
    EXPECT_FALSE(screen.close()) << "only \"Powrót\" closes it";
    screen.B_POWROT->click();
    EXPECT_FALSE(screen.isVisible());

    // prepareForUnit switches the same screen back to the unit heading and clears the report lines
    // before the next showing.
    screen.prepareForUnit();
    program.screens().show(ScreenRole::AdvancedIdentification);
    EXPECT_EQ(screen.L_INFORMACJE->text().toStdString(), "ZAAWANSOWANE INFORMACJE O STEROWNIKU");
    EXPECT_TRUE(screen.lines().empty());
    screen.B_POWROT->click();
}

}  // namespace
}  // namespace hd
