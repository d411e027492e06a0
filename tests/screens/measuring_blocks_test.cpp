// The measuring-block screens against the demo vehicle, from the function
// menu's buttons and the block choice: values and charts refreshed with every
// answer, block 0, the protocols' block limits, text values, basic settings
// on KW1281 and on CAN units, refused blocks, single reading, and recordings.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineSeries>
#include <fstream>

#include "recording/block_recording.h"
#include "resources/screen_resource_set.h"
#include "screen_program.h"
#include "screens/block0_screen.h"
#include "screens/block_choice_dialog.h"
#include "screens/measuring_blocks_screen.h"
#include "screens/single_reading_screen.h"
#include "shell/file_dialog.h"
#include "shell/screen_library.h"

namespace hd {
namespace {

using test::ProgramSetup;
using test::ScreenProgram;
using test::type;
using test::waitUntil;

// Sends a Return key press straight to the entry and handles it before returning; no key release
// is sent.
void pressEnter(QLineEdit& entry) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&entry, &press);
}

std::string text(const QLabel* label) {
    return label->text().toStdString();
}

// The text colour from the widget's palette, the role a label draws its text with.
QColor colourOf(const QWidget* widget) {
    return widget->palette().color(QPalette::WindowText);
}

// Drops a trailing '\r', so files with CRLF or LF endings give the same lines. A final newline
// does not add an empty last line.
std::vector<std::string> linesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// File names only; the tests compare the result only against an empty list, so the order does not
// matter.
std::vector<std::string> filesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// The program connected to one unit of the demo vehicle.
class BlockScreensTest : public ::testing::Test {
protected:
    // Connects by typing the address in the selection screen. It waits for the identification and
    // for the menu's block button to become enabled, then starts recording handled event codes
    // against the new dispatcher.
    void connectTo(const char* address, const char* way) {
        program.reset();  // one program at a time
        program = std::make_unique<ScreenProgram>(ProgramSetup{.connectionWay = way});
        ASSERT_TRUE(program->started);
        program->openSelection();
        program->selection().E_ADRES->setText(QString::fromLatin1(address));
        program->selection().B_POLACZ2->click();
        ASSERT_TRUE(program->waitForIdentification());
        ASSERT_TRUE(waitUntil([&] { return program->menu().B_PODST3->isEnabled(); }));
        // Cleared because each program has its own dispatcher, and waitForEvents counts only
        // events seen since this connection.
        handled.clear();
        QObject::connect(&program->context().dispatcher(), &EventDispatcher::eventHandled,
                         [this](uint16_t code) { handled.push_back(code); });
    }
    TForm_Parametry4& blocks4() const {
        return program->screen<TForm_Parametry4>(ScreenRole::MeasuringBlocks4);
    }
    TForm_Parametry10& blocks10() const {
        return program->screen<TForm_Parametry10>(ScreenRole::MeasuringBlocks10);
    }
    TForm_WyborBloku& choice() const {
        return program->screen<TForm_WyborBloku>(ScreenRole::BlockChoice);
    }
    // The menu button opens the block choice; the block is typed and confirmed.
    void choose(ShapeButton* menuButton, const QString& block) {
        // Queued before the click because the menu button's click returns only after the dialog
        // closes. The queued lambda therefore runs while the click is still waiting, types the
        // block and confirms it.
        QTimer::singleShot(0, [this, block] {
            ASSERT_TRUE(waitUntil([&] { return choice().isVisible(); }));
            type(*choice().E_BLOK, block);
            choice().B_OK->click();
        });
        menuButton->click();
    }
    // Measuring block `block` shown on the 4-field screen, its values in.
    void openBlocks(const QString& block) {
        choose(program->menu().B_PODST3, block);
        // Values are waited for too, because the screen shows before the unit's first answer
        // arrives.
        ASSERT_TRUE(waitUntil([&] { return blocks4().visibleFlag(); }));
        ASSERT_TRUE(waitForValues());
    }
    bool waitForValues() const {
        return waitUntil([&] { return !blocks4().L_Wart[0]->text().isEmpty(); });
    }
    // Until `count` more events of `code` have been handled.
    bool waitForEvents(uint16_t code, size_t count) {
        // Counts relative to now: with 3 events of `code` already seen and count 2, it waits until
        // 5 have been seen.
        const auto seen = [&] { return std::ranges::count(handled, code); };
        const auto until = seen() + static_cast<std::ptrdiff_t>(count);
        return waitUntil([&] { return seen() >= until; });
    }
    std::vector<std::string> messageTexts() const {
        std::vector<std::string> texts;
        for (const MessageRequest& request : program->messages.requests)
            texts.push_back(request.text.toStdString());
        return texts;
    }
    void TearDown() override {
        // program is null when a test failed before connecting.
        if (!program) return;
        // The 10-field screen goes first because it can lie over the 4-field screen. Each visible
        // screen is closed through its own return button, found by name.
        for (QWidget* screen :
             {static_cast<QWidget*>(&blocks10()), static_cast<QWidget*>(&blocks4())})
            if (screen->isVisible()) screen->findChild<ShapeButton*>("B_POWROT")->click();
        if (program->menu().isVisible()) program->leaveMenu();
    }

    std::filesystem::path recordings() const { return program->folder / "Parametry"; }
    // A screen is recording only when the button text, the status label and the button's picture
    // all match. Comparing cache keys checks that it is the same picture as the resource slot's.
    bool recording(const BlockScreen& screen) const {
        return screen.B_ZAPISUJ->text() == QStringLiteral("      Stop") &&
               screen.L_ZAPIS->text() == QStringLiteral("Trwa zapis ...") &&
               screen.B_ZAPISUJ->face().cacheKey() == screenPicture(slot::kRecordActive).cacheKey();
    }
    bool idle(const BlockScreen& screen) const {
        return screen.B_ZAPISUJ->text() == QStringLiteral("     Zapisuj") &&
               screen.L_ZAPIS->text().isEmpty() &&
               screen.B_ZAPISUJ->face().cacheKey() == screenPicture(slot::kRecordIdle).cacheKey();
    }
    // The heading line the recording opens with, from the menu's fields.
    std::string recordingTitle() const {
        // Built from the menu's identification fields. The tests expect the saved recording to
        // open with exactly this line.
        const TForm_Polacz& menu = program->menu();
        return "Sterownik: " + text(menu.P_IDENT) + " " + text(menu.P_KOMPONENT) +
               " Kodowanie: " + text(menu.P_KODOWANIE) + " WSC: " + text(menu.P_WSC);
    }

    std::unique_ptr<ScreenProgram> program;
    // Event codes in the order the dispatcher handled them since the last connectTo.
    std::vector<uint16_t> handled;
};

TEST_F(BlockScreensTest, Kw1281EngineBlockRefreshesItsRowsAndChartsWithEveryAnswer) {
    connectTo("01", "Tylko KWP");
    openBlocks(QStringLiteral("1"));
    TForm_Parametry4& screen = blocks4();
    EXPECT_EQ(text(screen.L_PARAM_NAST), "PARAMETRY");
    EXPECT_EQ(colourOf(screen.L_PARAM_NAST), QColor(Qt::black));
    EXPECT_EQ(text(screen.L_BLOK), "Numer bloku: 1");
    EXPECT_TRUE(screen.B_PARAM_NASTAWY->isVisible());
    EXPECT_EQ(screen.B_PARAM_NASTAWY->text().toStdString(), "Przejdź do nastaw podst.");
    EXPECT_FALSE(screen.L_ONOFF->isVisible());

    // Each answer is one more sample in the charts of the numbers, at the next
    // position; the basic-setting conditions are a bit pattern, not charted.
    std::vector<int> counters;
    std::vector<std::array<int, 4>> points;
    std::vector<double> lastSpeeds;
    // Used as the connection's context, so the connection ends when watching is destroyed.
    // watching is declared after the vectors the lambda fills, so it is destroyed first and the
    // lambda can never write to a destroyed vector.
    const QObject watching;  // ends the watching with the test's own data
    QObject::connect(&program->context().dispatcher(), &EventDispatcher::eventHandled, &watching,
                     [&](uint16_t code) {
                         if (code != EvKw1281BlockValues) return;
                         counters.push_back(screen.sampleCounter());
                         std::array<int, 4> count{};
                         for (size_t row = 0; row < 4; ++row)
                             count[row] = screen.Wykres[row]->series()->count();
                         points.push_back(count);
                         lastSpeeds.push_back(screen.Wykres[0]->series()->points().back().y());
                     });
    ASSERT_TRUE(waitForEvents(EvKw1281BlockValues, 6));
    // Each answer raises the sample counter by one. The first three rows gain exactly one chart
    // point each, while row 3 keeps no points at all.
    for (size_t i = 1; i < counters.size(); ++i) {
        EXPECT_EQ(counters[i], counters[i - 1] + 1);
        EXPECT_EQ(points[i], (std::array<int, 4>{counters[i], counters[i], counters[i], 0}));
    }
    // Row 3 shows its value as eight binary digits.
    EXPECT_EQ(text(screen.L_Wart[3]), "01101111");
    // Every charted engine speed falls within the 760-880 idle range that the value's tooltip
    // names.
    for (double speed : lastSpeeds) {
        EXPECT_GE(speed, 760);
        EXPECT_LE(speed, 880);
    }
    // Compared exactly: the shown text parses to the same double as the last charted point.
    EXPECT_EQ(screen.L_Wart[0]->text().toDouble(), lastSpeeds.back()) << "the value as charted";
    EXPECT_EQ(text(screen.L_Jed[0]), "obr/min");
    // The engine's label file names its rows, with hints.
    EXPECT_EQ(text(screen.L_Opis[0]), "Prędkość obrotowa silnika");
    EXPECT_EQ(screen.L_Wart[0]->toolTip().toStdString(), "Bieg jałowy: 760-880 /min");
    EXPECT_EQ(screen.L_Opis[1]->toolTip().toStdString(), "Wartość prawidłowa:\n80-105 st. C");
    EXPECT_EQ(text(screen.L_Opis[3]), "Warunki ustawienia podstawowego");
    // The value's fitted size stays between 1 and 42.
    EXPECT_GT(screen.L_Wart[0]->fittedSize(), 0);
    EXPECT_LE(screen.L_Wart[0]->fittedSize(), 42);
    EXPECT_TRUE(program->messages.requests.empty());
}

TEST_F(BlockScreensTest, Block0OpensTheTenValueScreenAndBlock1LeadsBack) {
    connectTo("01", "Tylko KWP");
    choose(program->menu().B_PODST3, QStringLiteral("0"));
    ASSERT_TRUE(waitUntil([&] { return blocks10().visibleFlag(); }));
    EXPECT_FALSE(blocks4().isVisible());
    TForm_Parametry10& ten = blocks10();
    ASSERT_TRUE(waitUntil([&] { return !ten.L_Wart[9]->text().isEmpty(); }));
    // Block 0 shows ten raw values, numbered 1 to 10 by their labels.
    const std::vector<std::string> group0{"143", "40",  "128", "20",  "128",
                                          "128", "128", "140", "110", "60"};
    for (size_t i = 0; i < group0.size(); ++i) {
        EXPECT_EQ(text(ten.L_Wart[i]), group0[i]);
        EXPECT_EQ(text(ten.Label[i]), std::to_string(i + 1));
    }
    EXPECT_EQ(text(ten.L_BLOK), "Numer bloku: 0");

    // Block 1 typed on the 10-field screen moves the reading to the 4-field screen and hides the
    // 10-field one.
    type(*ten.E_BLOK, QStringLiteral("1"));
    ten.B_BLOK->click();
    ASSERT_TRUE(waitUntil([&] { return blocks4().visibleFlag() && !ten.isVisible(); }));
    EXPECT_EQ(text(blocks4().L_BLOK), "Numer bloku: 1");
    ASSERT_TRUE(waitForValues());

    // From the 4-field screen block 0 opens over it, and block 1 returns to it.
    type(*blocks4().E_BLOK, QStringLiteral("0"));
    blocks4().B_BLOK->click();
    ASSERT_TRUE(waitUntil([&] { return ten.visibleFlag(); }));
    EXPECT_TRUE(blocks4().visibleFlag());
    // B_UP moves from block 0 to block 1, which belongs to the 4-field screen, so the 10-field
    // screen closes over it.
    ten.B_UP->click();
    ASSERT_TRUE(waitUntil([&] { return !ten.isVisible(); }));
    EXPECT_TRUE(blocks4().isVisible());
    EXPECT_EQ(text(blocks4().L_BLOK), "Numer bloku: 1");
    // The request now carries block 1.
    EXPECT_EQ(program->context().session().blockRequest[1], 1);
    // The reading goes on for the 4-field screen: the 10-field one left none.
    ASSERT_TRUE(waitForEvents(EvKw1281BlockValues, 2));
    // The chart's point count still matches the counter, so the 10-field screen's readings were
    // not charted here.
    EXPECT_EQ(blocks4().Wykres[0]->series()->count(), blocks4().sampleCounter());
    EXPECT_TRUE(program->messages.requests.empty());
}

// A CAN unit's entry keeps blocks within 1-254: 0 becomes 1, 255 becomes 254, and letters are
// dropped.
TEST_F(BlockScreensTest, CanUnitNeverTakesBlock0Or255AndSends255As1) {
    connectTo("03", "Tylko CAN");
    QTimer::singleShot(0, [this] {
        ASSERT_TRUE(waitUntil([&] { return choice().isVisible(); }));
        TForm_WyborBloku& dialog = choice();
        EXPECT_EQ(text(dialog.Label1), "Wybór bloku dla parametrów");
        EXPECT_EQ(dialog.B_OK->text().toStdString(), "Przejdź do bloku");
        type(*dialog.E_BLOK, QStringLiteral("0"));
        EXPECT_EQ(dialog.E_BLOK->text().toStdString(), "1");
        type(*dialog.E_BLOK, QStringLiteral("255"));
        EXPECT_EQ(dialog.E_BLOK->text().toStdString(), "254");
        type(*dialog.E_BLOK, QStringLiteral("5x"));
        EXPECT_EQ(dialog.E_BLOK->text().toStdString(), "5") << "digits only";
        pressEnter(*dialog.E_BLOK);  // Enter acts as the button
    });
    program->menu().B_PODST3->click();
    ASSERT_TRUE(waitUntil([&] { return blocks4().visibleFlag(); }));
    TForm_Parametry4& screen = blocks4();
    EXPECT_EQ(text(screen.L_BLOK), "Numer bloku: 5");
    EXPECT_FALSE(screen.B_PARAM_NASTAWY->isVisible()) << "no switch on KWP2000 units";

    // The entry clamps each typed value at once, and the session's block number follows the entry
    // before any button is pressed.
    for (const auto& [typed, kept] : {std::pair{"0", "1"}, {"255", "254"}, {"999", "254"}}) {
        type(*screen.E_BLOK, QString::fromLatin1(typed));
        EXPECT_EQ(screen.E_BLOK->text().toStdString(), kept) << typed;
        EXPECT_EQ(program->context().session().blockNumber, std::stoi(kept));
    }
    // B_UP at the upper limit stays at 254 and requests block 254 again. The unit refuses that
    // block, which gives the one message below.
    screen.B_UP->click();
    EXPECT_EQ(screen.E_BLOK->text().toStdString(), "254") << "the upper limit holds";
    ASSERT_TRUE(waitUntil([&] { return !program->messages.requests.empty(); }));
    EXPECT_EQ(messageTexts(),
              std::vector<std::string>{"Nie udało się odczytać bloku parametrów numer: 254"});

    // A block number the entry never makes (a KW1281 unit's, say) goes out as 1.
    program->messages.requests.clear();
    // Set directly, past the entry. The request goes out for block 1 while the label keeps showing
    // 255, and the answers are block 1's four values.
    program->context().session().blockNumber = 255;
    screen.B_BLOK->click();
    EXPECT_EQ(program->context().session().blockRequest[1], 1);
    ASSERT_TRUE(waitForEvents(EvBlockValues, 2));
    EXPECT_EQ(text(screen.L_BLOK), "Numer bloku: 255");
    EXPECT_FALSE(screen.L_Wart[3]->text().isEmpty()) << "block 1 has four values";
    EXPECT_TRUE(program->messages.requests.empty());
}

// The adaptation channel: the dialog keeps the channel for the adaptation
// screen; "Zamknij" opens nothing.
TEST_F(BlockScreensTest, BlockChoiceForAdaptationKeepsTheChannel) {
    // On a KW1281 unit the entry's limit is 255, so 300 becomes 255. Channel 21 is then confirmed
    // for the adaptation screen.
    connectTo("01", "Tylko KWP");
    std::string title, button;
    QTimer::singleShot(0, [this, &title, &button] {
        ASSERT_TRUE(waitUntil([&] { return choice().isVisible(); }));
        title = text(choice().Label1);
        button = choice().B_OK->text().toStdString();
        type(*choice().E_BLOK, QStringLiteral("300"));
        EXPECT_EQ(choice().E_BLOK->text().toStdString(), "255") << "KW1281 limits";
        type(*choice().E_BLOK, QStringLiteral("21"));
        choice().B_OK->click();
    });
    // The title and button text are read inside the queued lambda, while the dialog is open. They
    // are checked only after this click returns.
    program->menu().B_ZAAWANS4->click();
    EXPECT_EQ(title, "Wybór kanału dla adaptacji");
    EXPECT_EQ(button, "Przejdź do kanału");
    EXPECT_FALSE(choice().isVisible());

    // The same dialog from the block button shows the block title again. B_EXIT closes it, and
    // runEventLoopFor gives a screen that might open time to appear before the checks.
    QTimer::singleShot(0, [this] {
        ASSERT_TRUE(waitUntil([&] { return choice().isVisible(); }));
        EXPECT_EQ(text(choice().Label1), "Wybór bloku dla parametrów");
        choice().B_EXIT->click();
    });
    program->menu().B_PODST3->click();
    test::runEventLoopFor(100);
    EXPECT_FALSE(blocks4().isVisible());
    EXPECT_FALSE(blocks10().isVisible());
}

// The entry holds a number within the unit's limits on every showing, whatever
// it held before: 0 and 255, left from a KW1281 unit, are no block or
// channel of a CAN unit.
TEST_F(BlockScreensTest, BlockChoiceStartsWithinTheLimitsOfTheUnit) {
    connectTo("09", "Tylko CAN");
    for (const char* left : {"0", "255"}) {
        SCOPED_TRACE(left);
        std::string shown;
        // Each round waits until the menu button is enabled again before the next click.
        ASSERT_TRUE(waitUntil([&] { return program->menu().B_ZAAWANS4->isEnabled(); }));
        // A value left in the entry from a KW1281 unit. The dialog corrects it on showing: 0
        // becomes 1 and 255 becomes 254.
        choice().E_BLOK->setText(QString::fromLatin1(left));
        QTimer::singleShot(0, [this, &shown] {
            ASSERT_TRUE(waitUntil([&] { return choice().isVisible(); }));
            shown = choice().E_BLOK->text().toStdString();
            choice().B_EXIT->click();
        });
        program->menu().B_ZAAWANS4->click();
        EXPECT_EQ(shown, left == std::string("0") ? "1" : "254");
    }
}

// The chart holds at most 91 samples. The 92nd clears it and starts again at one point, at x 0.
TEST_F(BlockScreensTest, ChartsStartAgainFromTheLeftAfter91Samples) {
    connectTo("03", "Tylko CAN");
    openBlocks(QStringLiteral("1"));
    TForm_Parametry4& screen = blocks4();
    std::vector<int> counts;
    const QObject watching;
    QObject::connect(&program->context().dispatcher(), &EventDispatcher::eventHandled, &watching,
                     [&](uint16_t code) {
                         if (code == EvBlockValues)
                             counts.push_back(screen.Wykres[0]->series()->count());
                     });
    // A long timeout, because the chart needs 91 answers to fill.
    ASSERT_TRUE(waitUntil([&] { return counts.size() > 2 && counts.back() == 91; }, 120000));
    // Two more answers after the chart fills, so the two counts after the 91 exist before they are
    // read.
    ASSERT_TRUE(waitForEvents(EvBlockValues, 2));
    const auto full = std::ranges::find(counts, 91);
    ASSERT_NE(full + 2, counts.end());
    EXPECT_EQ(*(full + 1), 1) << "the 92nd sample starts the charts again";
    EXPECT_EQ(*(full + 2), 2);
    EXPECT_EQ(screen.Wykres[0]->series()->points().front().x(), 0);
    // Apart from the restarts at 1, each count is one more than the one before.
    for (size_t i = 1; i < counts.size(); ++i)
        if (counts[i] != 1) {
            EXPECT_EQ(counts[i], counts[i - 1] + 1) << i;
        }
}

TEST_F(BlockScreensTest, TextValueWidensItsRowOnceBlanksTheRestAndTheNextBlockRestores) {
    connectTo("03", "Tylko CAN");
    openBlocks(QStringLiteral("1"));
    TForm_Parametry4& screen = blocks4();
    // The usual value width is 252. A text value widens row 0 to the full 722.
    const int normalWidth = screen.L_Wart[0]->width();
    EXPECT_EQ(normalWidth, 252);
    int resizes = 0;
    // Counts the resize events of row 0's value. It returns false, so the label still handles
    // every event itself.
    struct ResizeCounter : QObject {
        int& count;
        explicit ResizeCounter(int& c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Resize) ++count;
            return false;
        }
    } counter(resizes);
    screen.L_Wart[0]->installEventFilter(&counter);

    type(*screen.E_BLOK, QStringLiteral("6"));
    screen.B_BLOK->click();
    ASSERT_TRUE(waitUntil([&] { return !screen.L_Wart[0]->text().isEmpty(); }));
    // Three more answers of block 6 arrive after the text appeared, yet the row was resized only
    // once.
    ASSERT_TRUE(waitForEvents(EvBlockValues, 3));
    EXPECT_EQ(text(screen.L_Wart[0]), "Kalibracja czujnika G200 zakonczona");
    EXPECT_EQ(screen.L_Wart[0]->width(), 722) << "the full width";
    EXPECT_EQ(resizes, 1) << "widened once for the block, not on every answer";
    EXPECT_TRUE(screen.Wykres[0]->isHidden());
    EXPECT_EQ(screen.Wykres[0]->series()->count(), 0) << "a text is not charted";
    // The background changes to the one without row 1's chart while the text is shown.
    EXPECT_EQ(screen.Tlo->picture().cacheKey(),
              screenPicture(slot::kBlocks4WithoutChart1Background).cacheKey());
    // The other rows are blanked: an empty value, and "-" for unit and description.
    for (size_t row = 1; row < 4; ++row) {
        EXPECT_EQ(text(screen.L_Wart[row]), "") << row;
        EXPECT_EQ(text(screen.L_Jed[row]), "-") << row;
        EXPECT_EQ(text(screen.L_Opis[row]), "-") << row;
    }

    // Block 1 restores row 0's width, its chart and the usual background, and row 3 gets a unit
    // again.
    type(*screen.E_BLOK, QStringLiteral("1"));
    screen.B_BLOK->click();
    ASSERT_TRUE(waitUntil([&] { return !screen.L_Wart[3]->text().isEmpty(); }));
    EXPECT_EQ(screen.L_Wart[0]->width(), normalWidth);
    EXPECT_FALSE(screen.Wykres[0]->isHidden());
    EXPECT_EQ(screen.Tlo->picture().cacheKey(), screenPicture(slot::kBlocks4Background).cacheKey());
    ASSERT_TRUE(waitForEvents(EvBlockValues, 2));
    EXPECT_GT(screen.Wykres[0]->series()->count(), 0);
    EXPECT_NE(text(screen.L_Jed[3]), "-");
}

TEST_F(BlockScreensTest, Kw1281SwitchToBasicSettingsAsksAndBack) {
    connectTo("01", "Tylko KWP");
    openBlocks(QStringLiteral("1"));
    TForm_Parametry4& screen = blocks4();
    {
        // Answers "Nie" to the warning. This recorder is destroyed at the end of the block, so the
        // next recorder's "Yes" answers the following clicks.
        const test::MessageRecorder no(QMessageBox::No);
        screen.B_PARAM_NASTAWY->click();
        ASSERT_EQ(no.requests.size(), 1u);
        EXPECT_EQ(text(screen.L_PARAM_NAST), "PARAMETRY") << "\"Nie\" changes nothing";
    }
    const test::MessageRecorder yes(QMessageBox::Yes);
    screen.B_PARAM_NASTAWY->click();
    ASSERT_EQ(yes.requests.size(), 1u);
    const MessageRequest& warning = yes.requests[0];
    EXPECT_EQ(warning.caption.toStdString(), "Harmodyne");
    EXPECT_EQ(warning.buttons, QMessageBox::Yes | QMessageBox::No);
    const std::string warningText = warning.text.toStdString();
    // rfind with position 0 only matches at the start, so this checks that the text begins with 72
    // spaces, "Uwaga!" and a newline.
    EXPECT_EQ(warningText.rfind(std::string(72, ' ') + "Uwaga!\n", 0), 0u);
    // The question follows after a blank line, indented by 38 spaces.
    EXPECT_NE(warningText.find("\n\n" + std::string(38, ' ') +
                               "Czy na pewno przejść do nastaw podstawowych?"),
              std::string::npos);
    EXPECT_EQ(text(screen.L_PARAM_NAST), "NASTAWY PODSTAWOWE");
    EXPECT_EQ(colourOf(screen.L_PARAM_NAST), QColor(255, 0, 0));
    EXPECT_EQ(screen.B_PARAM_NASTAWY->text().toStdString(), "Przejdź do parametrów");
    // 90 leads to the basic-setting reading of the block.
    ASSERT_TRUE(waitForEvents(EvKw1281BasicSettingValues, 2));
    ASSERT_TRUE(waitForValues());

    // Going back asks a plain question with the caption "Pytanie", and the block reading resumes.
    screen.B_PARAM_NASTAWY->click();
    ASSERT_EQ(yes.requests.size(), 2u);
    EXPECT_EQ(yes.requests[1].caption.toStdString(), "Pytanie");
    EXPECT_EQ(yes.requests[1].text.toStdString(), "Czy na pewno przejść do parametrów?");
    EXPECT_EQ(yes.requests[1].icon, QMessageBox::Question);
    EXPECT_EQ(text(screen.L_PARAM_NAST), "PARAMETRY");
    EXPECT_EQ(colourOf(screen.L_PARAM_NAST), QColor(Qt::black));
    ASSERT_TRUE(waitForEvents(EvKw1281BlockValues, 2));
}

// Off, on, restart, step: the unit's on/off state and the step flag choose.
TEST_F(BlockScreensTest, CanBasicSettingStepsOnOffAndNext) {
    connectTo("03", "Tylko CAN");
    // The menu's basic-setting button with block 3 opens the 4-field screen in basic-setting mode
    // on a CAN unit.
    choose(program->menu().B_ZAAWANS2, QStringLiteral("3"));
    ASSERT_TRUE(waitUntil([&] { return blocks4().visibleFlag(); }));
    TForm_Parametry4& screen = blocks4();
    EXPECT_EQ(text(screen.L_PARAM_NAST), "NASTAWY PODSTAWOWE");
    ASSERT_TRUE(waitUntil([&] { return screen.L_ONOFF->isVisible(); }));
    EXPECT_TRUE(screen.B_PARAM_NASTAWY->isVisible());
    EXPECT_EQ(screen.B_PARAM_NASTAWY->text().toStdString(), "Włącz/Wyłącz/Następny");
    // Off is shown in green (0,128,0), and on in red.
    const auto showsOn = [&] { return text(screen.L_ONOFF) == ": włączone"; };
    const auto showsOff = [&] { return text(screen.L_ONOFF) == ": wyłączone"; };
    ASSERT_TRUE(showsOff());
    EXPECT_EQ(colourOf(screen.L_ONOFF), QColor(0, 128, 0));

    screen.B_PARAM_NASTAWY->click();  // off: 38 switches it on
    ASSERT_TRUE(waitUntil(showsOn));
    EXPECT_EQ(colourOf(screen.L_ONOFF), QColor(255, 0, 0));
    screen.B_PARAM_NASTAWY->click();  // on, no step yet: 20 starts it again, switched off
    ASSERT_TRUE(waitUntil(showsOff));

    // On with the step flag set: 38 steps on, and the unit stays on.
    EventResults on;
    on.basicSettingState = 2;
    on.blockSent = 3;
    program->context().dispatcher().dispatch({EvBasicSettingValues, on});
    screen.B_PARAM_NASTAWY->click();
    // 20 would have switched it off: what the unit reports after the request tells.
    ASSERT_TRUE(waitForEvents(EvBasicSettingValues, 3));
    EXPECT_TRUE(showsOn());
    screen.B_PARAM_NASTAWY->click();  // still on, flag still set: 38 again
    ASSERT_TRUE(waitForEvents(EvBasicSettingValues, 3));
    EXPECT_TRUE(showsOn());
    EXPECT_EQ(program->messages.requests.size(), 1u) << "the menu's warning alone";
}

// Unit 01 over KW1281 refuses block 5, and unit 03 over CAN refuses block 7. The next block for
// each is one the unit answers.
TEST_F(BlockScreensTest, RefusedBlockShowsItsNumberAndTheNextBlockStartsAfresh) {
    struct Case {
        const char* address;
        const char* way;
        const char* refused;
        const char* next;
        uint16_t values;
    };
    for (const Case& c : {Case{"01", "Tylko KWP", "5", "2", EvKw1281BlockValues},
                          Case{"03", "Tylko CAN", "7", "5", EvBlockValues}}) {
        SCOPED_TRACE(c.address);
        connectTo(c.address, c.way);
        openBlocks(QStringLiteral("1"));
        TForm_Parametry4& screen = blocks4();
        type(*screen.E_BLOK, QString::fromLatin1(c.refused));
        screen.B_BLOK->click();
        ASSERT_TRUE(waitUntil([&] { return !program->messages.requests.empty(); }));
        const MessageRequest& refusal = program->messages.requests.front();
        EXPECT_EQ(refusal.text.toStdString(),
                  std::string("Nie udało się odczytać bloku parametrów numer: ") + c.refused);
        EXPECT_EQ(refusal.icon, QMessageBox::Information);
        // While the block is refused, the switch button is disabled and the global flag is 1. The
        // screen stays open.
        EXPECT_FALSE(screen.B_PARAM_NASTAWY->isEnabled());
        EXPECT_EQ(globalSettings.channelNotSupported, 1);
        EXPECT_TRUE(screen.isVisible()) << "the screen stays";

        type(*screen.E_BLOK, QString::fromLatin1(c.next));
        screen.B_BLOK->click();
        // Checked right after the click: the new block clears the flag and enables the switch
        // before any answer arrives.
        EXPECT_EQ(globalSettings.channelNotSupported, 0);
        EXPECT_TRUE(screen.B_PARAM_NASTAWY->isEnabled());
        ASSERT_TRUE(waitForEvents(c.values, 2)) << "the reading runs again";
        EXPECT_EQ(text(screen.L_BLOK), std::string("Numer bloku: ") + c.next);
        EXPECT_FALSE(screen.L_Wart[0]->text().isEmpty());
        EXPECT_EQ(program->messages.requests.size(), 1u);
        // Called here to close this case's screens before the next connectTo replaces the program;
        // the framework calls it once more at the end.
        TearDown();
    }
}

TEST_F(BlockScreensTest, UnitWithoutThatBasicSettingSaysSoAndTheScreenCloses) {
    connectTo("03", "Tylko CAN");
    choose(program->menu().B_ZAAWANS2, QStringLiteral("1"));
    // Two messages: the menu's basic-setting warning first, then the refusal.
    ASSERT_TRUE(waitUntil([&] { return program->messages.requests.size() == 2; }));
    const MessageRequest& message = program->messages.requests[1];  // after the warning
    EXPECT_EQ(message.text.toStdString(),
              "Nastawy podstawowe nie są dostępne dla tego sterownika!");
    EXPECT_EQ(message.icon, QMessageBox::Critical);
    ASSERT_TRUE(waitUntil([&] { return !blocks4().isVisible(); }));
    EXPECT_FALSE(blocks4().visibleFlag());
    EXPECT_TRUE(program->menu().isVisible());
    // The session is back at the keep-alive.
    ASSERT_TRUE(waitForEvents(EvLinkAlive, 1));
}

TEST_F(BlockScreensTest, SingleReadingChartsItsChannelAndARefusedChannelSaysSo) {
    connectTo("01", "Tylko KWP");
    auto& screen = program->screen<TForm_PojOdczyt>(ScreenRole::SingleReading);
    std::string headingWhileOpen;
    // The lambda's ASSERTs only leave the lambda. The queued code still clicks the return button
    // afterwards, so the blocked menu click can return.
    const auto readChannels = [&] {
        ASSERT_TRUE(waitUntil([&] { return screen.visibleFlag(); }));
        headingWhileOpen = text(program->menu().L_PODSTAWOWE);
        type(*screen.E_KANAL, QStringLiteral("1"));
        screen.B_KANAL->click();
        ASSERT_TRUE(waitForEvents(EvSingleReadingValue, 4));
        // Channel 1 reads between 780 and 860, and each reading adds one chart point.
        const auto number = screen.P_VALUE->text().toInt();
        EXPECT_GE(number, 780);
        EXPECT_LE(number, 860);
        EXPECT_EQ(screen.Wykres->series()->count(), screen.sampleCounter());
        EXPECT_GE(screen.sampleCounter(), 3);
        EXPECT_EQ(screen.Wykres->series()->points().back().y(), number);

        // B_UP moves to channel 2, which always reads 95.
        screen.B_UP->click();  // channel 2: a fixed value
        ASSERT_TRUE(waitForEvents(EvSingleReadingValue, 2));
        EXPECT_EQ(screen.E_KANAL->text().toStdString(), "2");
        EXPECT_EQ(screen.P_VALUE->text().toStdString(), "95");

        // Channel 3 is refused with an Information message, and the value field is cleared.
        type(*screen.E_KANAL, QStringLiteral("3"));
        screen.B_KANAL->click();
        ASSERT_TRUE(waitUntil([&] { return !program->messages.requests.empty(); }));
        EXPECT_EQ(messageTexts(),
                  std::vector<std::string>{
                      "Ten kanał pojedyńczego odczytu nie jest obsługiwany przez sterownik!"});
        EXPECT_EQ(program->messages.requests[0].icon, QMessageBox::Information);
        EXPECT_EQ(screen.P_VALUE->text().toStdString(), "");
        // The channel entry caps at 255.
        type(*screen.E_KANAL, QStringLiteral("300"));
        EXPECT_EQ(screen.E_KANAL->text().toStdString(), "255");
    };
    QTimer::singleShot(0, [&] {
        readChannels();
        screen.B_POWROT->click();
    });
    program->menu().B_PODST4->click();  // returns when the screen has closed
    // The menu's heading was read while the screen was open.
    EXPECT_EQ(headingWhileOpen, "POJEDYŃCZY ODCZYT");
    EXPECT_FALSE(screen.visibleFlag());
    ASSERT_TRUE(waitForEvents(EvLinkAlive, 1)) << "the keep-alive after the screen";
}

TEST_F(BlockScreensTest, RecordingOfTwoBlocksIsSavedWithASectionForEach) {
    connectTo("01", "Tylko KWP");
    openBlocks(QStringLiteral("1"));
    TForm_Parametry4& screen = blocks4();
    EXPECT_TRUE(idle(screen));
    screen.B_ZAPISUJ->click();
    EXPECT_TRUE(recording(screen));
    // Pressing "Zapisuj" creates the working file in the "Parametry" folder at once.
    EXPECT_TRUE(std::filesystem::exists(recordings() / kRecordingFileName));
    ASSERT_TRUE(waitForEvents(EvKw1281BlockValues, 2));
    type(*screen.E_BLOK, QStringLiteral("2"));
    screen.B_BLOK->click();
    ASSERT_TRUE(waitForEvents(EvKw1281BlockValues, 2));

    std::vector<FileDialogRequest> asked;
    const std::filesystem::path saved = program->folder / "zapis.prm6";
    const FileDialogOverride chooseName([&](const FileDialogRequest& request) {
        asked.push_back(request);
        return QString::fromStdString(saved.string());
    });
    // "Stop" asks for a name in the "Parametry" folder with the .prm6 suffix. It moves the working
    // file there, leaving the folder empty.
    screen.B_ZAPISUJ->click();
    EXPECT_TRUE(idle(screen));
    EXPECT_TRUE(screen.isVisible()) << "\"Stop\" leaves the screen open";
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(asked[0].filter.toStdString(), "parametry (*.prm6);;CSV (*.csv)");
    EXPECT_EQ(asked[0].defaultSuffix.toStdString(), "prm6");
    EXPECT_EQ(asked[0].folder.toStdString(), recordings().string());
    EXPECT_EQ(filesIn(recordings()), std::vector<std::string>{}) << "moved, nothing left";

    const std::vector<std::string> lines = linesOf(saved);
    ASSERT_GT(lines.size(), 30u);
    EXPECT_EQ(lines[0], recordingTitle());
    // After the title, each sample opens with "Begin", the number of fields (4), the block, the
    // first value's formula type, the value itself (compared to itself because it varies), its
    // unit, its description and an empty line.
    const std::vector<std::string> firstSample(lines.begin() + 1, lines.begin() + 9);
    EXPECT_EQ(firstSample, (std::vector<std::string>{"Begin", "4", "1", "1", firstSample[4],
                                                     "obr/min", "Prędkość obrotowa silnika", ""}));
    // The position of the first "Begin". The search for the second one starts just after it, so it
    // finds the section that block 2 opens.
    const auto second = std::ranges::find(lines, "Begin") - lines.begin();
    const auto block2 = std::find(lines.begin() + second + 1, lines.end(), "Begin");
    ASSERT_NE(block2, lines.end()) << "the second block opens a section of its own";
    EXPECT_EQ(*(block2 + 1), "4");
    EXPECT_EQ(*(block2 + 2), "2");
    EXPECT_EQ(*(block2 + 3), "1") << "its first value's formula type";
}

// Block 0 opened over the 4-field screen: only the screen on top records.
TEST_F(BlockScreensTest, RecordingThroughBlock0TakesItsRawValuesFromTheScreenOnTop) {
    connectTo("01", "Tylko KWP");
    openBlocks(QStringLiteral("1"));
    blocks4().B_ZAPISUJ->click();
    ASSERT_TRUE(waitForEvents(EvKw1281BlockValues, 2));
    type(*blocks4().E_BLOK, QStringLiteral("0"));
    blocks4().B_BLOK->click();
    ASSERT_TRUE(waitUntil([&] { return blocks10().visibleFlag(); }));
    EXPECT_TRUE(recording(blocks10())) << "both screens show the one recording";
    ASSERT_TRUE(waitForEvents(EvKw1281BlockValues, 3));
    blocks10().B_UP->click();
    ASSERT_TRUE(waitUntil([&] { return !blocks10().isVisible(); }));
    ASSERT_TRUE(waitForEvents(EvKw1281BlockValues, 2));
    const std::filesystem::path saved = program->folder / "zapis.prm6";
    const FileDialogOverride chooseName(
        [&](const FileDialogRequest&) { return QString::fromStdString(saved.string()); });
    blocks4().B_ZAPISUJ->click();

    const std::vector<std::string> lines = linesOf(saved);
    // Splits the lines after the title at each "Begin". Anything before the first "Begin" is
    // skipped.
    std::vector<std::vector<std::string>> sections;  // the lines after each "Begin"
    for (const std::string& line : std::vector(lines.begin() + 1, lines.end())) {
        if (line == "Begin")
            sections.emplace_back();
        else if (!sections.empty())
            sections.back().push_back(line);
    }
    // Three sections: block 1 before block 0, block 0 itself, and block 1 after B_UP returned to
    // it.
    ASSERT_EQ(sections.size(), 3u);
    // Block 0's section opens with its ten fields and block number 0. Its values are raw numbers
    // with no unit or description.
    EXPECT_EQ(std::vector(sections[1].begin(), sections[1].begin() + 2),
              (std::vector<std::string>{"10", "0"}));
    const std::vector<std::string> block0(sections[1].begin() + 2, sections[1].end());
    ASSERT_FALSE(block0.empty());
    // Ten values a sample, each followed by an empty line, make 20 lines per sample. So the count
    // must be a multiple of 20, with values and empty lines alternating.
    ASSERT_EQ(block0.size() % 20, 0u) << "ten values a sample, each with its empty line";
    for (size_t i = 0; i < block0.size(); i += 2) {
        EXPECT_FALSE(block0[i].empty()) << i;
        EXPECT_EQ(block0[i + 1], "") << i;
    }
    // The first raw value is 143, the same as block 0's first shown value.
    EXPECT_EQ(block0[0], "143");
    EXPECT_EQ(std::vector(sections[2].begin(), sections[2].begin() + 2),
              (std::vector<std::string>{"4", "1"}));
}

TEST_F(BlockScreensTest, StoppingByPowrotAndCancellingLeavesNoFileAndClosesTheScreen) {
    connectTo("03", "Tylko CAN");
    openBlocks(QStringLiteral("1"));
    TForm_Parametry4& screen = blocks4();
    screen.B_ZAPISUJ->click();
    ASSERT_TRUE(recording(screen));
    ASSERT_TRUE(waitForEvents(EvBlockValues, 3));
    int asked = 0;
    // Cancelling the dialog returns an empty name. The recording has already stopped by the time
    // the dialog asks.
    const FileDialogOverride cancel([&](const FileDialogRequest&) {
        ++asked;
        EXPECT_TRUE(idle(screen)) << "stopped before the dialog";
        return QString();
    });
    // "Powrót" while recording stops it, asks for a name, and closes the screen even though the
    // dialog was cancelled. The working file is gone and no message appears.
    screen.B_POWROT->click();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(screen.isVisible());
    EXPECT_EQ(filesIn(recordings()), std::vector<std::string>{});
    EXPECT_TRUE(program->messages.requests.empty());
}

TEST_F(BlockScreensTest, ClosingTheProgramWhileRecordingOffersToSaveIt) {
    connectTo("03", "Tylko CAN");
    openBlocks(QStringLiteral("1"));
    blocks4().B_ZAPISUJ->click();
    ASSERT_TRUE(waitForEvents(EvBlockValues, 2));
    const std::filesystem::path saved = program->folder / "zapis.prm6";
    const FileDialogOverride chooseName(
        [&](const FileDialogRequest&) { return QString::fromStdString(saved.string()); });
    // Closing the main window while recording asks for a name and saves the recording there before
    // the folder is emptied.
    program->main().close();  // as the window manager closes it
    EXPECT_GT(linesOf(saved).size(), 10u);
    EXPECT_EQ(filesIn(recordings()), std::vector<std::string>{});
}

// The CSV file taken away while recording: the next answer cannot be written.
TEST_F(BlockScreensTest, AFailedWriteStopsTheRecordingAndOffersWhatWasWritten) {
    connectTo("03", "Tylko CAN");
    openBlocks(QStringLiteral("1"));
    TForm_Parametry4& screen = blocks4();
    screen.B_ZAPISUJ->click();
    ASSERT_TRUE(waitForEvents(EvBlockValues, 2));
    // Handed out in order: the first dialog gets the .csv name, the second the .prm6 name.
    std::vector<QString> names{QString::fromStdString((program->folder / "zapis.csv").string()),
                               QString::fromStdString((program->folder / "zapis.prm6").string())};
    const FileDialogOverride chooseNames([&](const FileDialogRequest&) {
        EXPECT_TRUE(idle(screen));
        const QString name = names.front();
        names.erase(names.begin());
        return name;
    });
    // Removing the CSV working file makes the write of the next answer fail.
    std::filesystem::remove(recordings() / kCsvRecordingFileName);
    // Waits until both dialogs have taken their names.
    ASSERT_TRUE(waitUntil([&] { return names.empty(); }));
    const std::vector<MessageRequest>& messages = program->messages.requests;
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].caption.toStdString(), "Harmodyne");
    EXPECT_EQ(messages[0].icon, QMessageBox::Critical);
    EXPECT_NE(messages[0].text.toStdString().find("Zapis parametrów został zatrzymany."),
              std::string::npos)
        << messages[0].text.toStdString();
    // The CSV form is gone with its file; the other name takes the .prm6 form.
    EXPECT_EQ(messages[1].icon, QMessageBox::Critical);
    // The .csv form could not be saved because its file was gone, while the .prm6 copy holds the
    // title and the samples written before the failure.
    EXPECT_FALSE(std::filesystem::exists(program->folder / "zapis.csv"));
    const std::vector<std::string> lines = linesOf(program->folder / "zapis.prm6");
    ASSERT_GT(lines.size(), 4u);
    EXPECT_EQ(lines[0], recordingTitle());
    EXPECT_EQ(lines[1], "Begin");
    EXPECT_TRUE(idle(screen));
    EXPECT_TRUE(screen.isVisible());
    EXPECT_EQ(filesIn(recordings()), std::vector<std::string>{});
}

}  // namespace
}  // namespace hd
