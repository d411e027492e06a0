// The help screen on the shipped help files: the filters narrowing each
// other, "Pokaż pomoc" and "Nowe szukanie", values with quotes and doubled
// blanks, drawing an entry with its styles and pictures and one that goes on
// to the next picture; and on help files of the tests' own: pictures that are
// missing or lie outside "Rysunki" (by name or through links), a missing content file, and a
// missing or damaged database, in the help screen alone and in the whole program.

#include <QFontMetrics>
#include <algorithm>

#include "help_fixture.h"
#include "screens/screen_program.h"

namespace hd {
namespace {

using enum HelpColumn;
using test::shippedRows;

constexpr std::array kAllColumns{Make, Model, Year, Unit, Engine, Topic};

std::string valueOf(const datatool::HelpIndexRow& row, HelpColumn column) {
    return row[static_cast<size_t>(column)];
}

// The values of `column` in the shipped rows that hold every condition.
std::set<std::string> expectedValues(HelpColumn column,
                                     const std::vector<std::pair<HelpColumn, std::string>>& when) {
    std::set<std::string> values;
    for (const auto& row : shippedRows())
        if (std::ranges::all_of(when,
                                [&](const auto& c) { return valueOf(row, c.first) == c.second; }))
            values.insert(valueOf(row, column));
    return values;
}

datatool::HelpIndexRow shippedRow(std::string_view model, std::string_view engine,
                                  std::string_view topic) {
    for (const auto& row : shippedRows())
        if (valueOf(row, Model) == model && valueOf(row, Engine) == engine &&
            valueOf(row, Topic) == topic)
            return row;
    ADD_FAILURE() << "no shipped row for " << model << " " << engine << " " << topic;
    return {};
}

class HelpScreenTest : public test::HelpScreenFixture {
protected:
    void SetUp() override {
        startWithShippedHelp();
        open();
    }
};

TEST_F(HelpScreenTest, StartsWithEveryValueSortedAndNothingChosen) {
    EXPECT_EQ(items(Make), (std::set<std::string>{"Audi", "Seat", "Skoda", "Volkswagen"}));
    for (HelpColumn column : kAllColumns) {
        EXPECT_EQ(items(column), expectedValues(column, {}))
            << box(column).objectName().toStdString();
        EXPECT_EQ(box(column).currentIndex(), -1);
    }
    EXPECT_EQ(box(Model).itemText(0), "A3 8L") << "sorted";
    EXPECT_EQ(box(Topic).maxVisibleItems(), 30);
    EXPECT_EQ(box(Engine).maxVisibleItems(), 33);
    EXPECT_FALSE(help().B_POKAZ->isEnabled());
    EXPECT_EQ(help().windowModality(), Qt::ApplicationModal);
}

TEST_F(HelpScreenTest, TheMakeNarrowsTheOtherFiveListsEachTimeItIsChosen) {
    for (const char* make : {"Skoda", "Skoda", "Audi"}) {
        SCOPED_TRACE(make);
        choose(Make, QString::fromLatin1(make));
        EXPECT_EQ(items(Make).size(), 4u) << "the filter just chosen keeps its list";
        for (HelpColumn column : {Model, Year, Unit, Engine, Topic}) {
            EXPECT_EQ(items(column), expectedValues(column, {{Make, make}}));
            EXPECT_EQ(box(column).currentIndex(), -1);
        }
    }
}

TEST_F(HelpScreenTest, AnEarlierChoiceKeepsItsSingleItemAndNarrowsToo) {
    choose(Make, QStringLiteral("Volkswagen"));
    choose(Model, QStringLiteral("Passat B5"));
    EXPECT_EQ(items(Make), std::set<std::string>{"Volkswagen"});
    EXPECT_EQ(box(Make).currentText(), "Volkswagen");
    for (HelpColumn column : {Year, Unit, Engine, Topic})
        EXPECT_EQ(items(column),
                  expectedValues(column, {{Make, "Volkswagen"}, {Model, "Passat B5"}}));
    EXPECT_EQ(items(Engine), (std::set<std::string>{"1.8T", "1.9 TDI"}));
}

TEST_F(HelpScreenTest, PokazPomocOnlyOnceAllSixAreChosenInAnyOrder) {
    const datatool::HelpIndexRow row = shippedRow("Octavia", "1.9 TDI", "Dopasowanie kluczyków");
    const std::array<HelpColumn, 6> orders[] = {
        {Make, Model, Year, Unit, Engine, Topic},
        {Topic, Engine, Unit, Year, Model, Make},
        {Unit, Make, Topic, Model, Engine, Year},
    };
    for (const auto& order : orders) {
        for (HelpColumn column : order) {
            EXPECT_FALSE(help().B_POKAZ->isEnabled());
            choose(column, QString::fromStdString(valueOf(row, column)));
        }
        EXPECT_TRUE(help().B_POKAZ->isEnabled());
        help().B_RESET->click();
        EXPECT_FALSE(help().B_POKAZ->isEnabled());
        for (HelpColumn column : kAllColumns)
            EXPECT_EQ(items(column), expectedValues(column, {}));
    }
}

TEST_F(HelpScreenTest, AModelWithQuotesNarrowsLikeAnyOther) {
    choose(Model, QStringLiteral("Octavia 'RS'"));
    EXPECT_EQ(items(Make), std::set<std::string>{"Skoda"});
    EXPECT_EQ(items(Engine), std::set<std::string>{"1.8T"});
    EXPECT_EQ(items(Year), std::set<std::string>{"2002"});
    chooseRow(shippedRow("Octavia 'RS'", "1.8T", "Nastawy podstawowe przepustnicy"));
    help().B_POKAZ->click();
    EXPECT_EQ(help().Label_Info->text(), "Skoda Octavia 'RS' 1.8T 2002 Silnik");
    EXPECT_FALSE(page(0).texts().empty());
}

// Make, model, engine, year and unit; the shipped Ibiza's engine has a doubled blank.
TEST_F(HelpScreenTest, TheHeadingHasSingleBlanks) {
    const datatool::HelpIndexRow row =
        shippedRow("Ibiza 6L", "1.4  16V", "Odczyt i kasowanie kodów usterek");
    chooseRow(row);
    help().B_POKAZ->click();
    EXPECT_EQ(help().Label_Info->text(), "Seat Ibiza 6L 1.4 16V 2004 Silnik");
    // Its entry names the vehicle word for word: found only through the single blanks.
    ASSERT_FALSE(page(0).texts().empty());
    EXPECT_TRUE(page(0).texts().front().text.startsWith("Odczyt i kasowanie kodów usterek"));
}

// The throttle body entry of the Passat B5 1.8T: every style, two pictures,
// its vehicle named by two words found as parts of the heading.
TEST_F(HelpScreenTest, ShowingAnEntryDrawsItsStylesAndPictures) {
    chooseRow(shippedRow("Passat B5", "1.8T", "Nastawy podstawowe przepustnicy"));
    help().B_POKAZ->click();
    EXPECT_EQ(help().Label_Info->text(), "Volkswagen Passat B5 1.8T 1999 Silnik");
    EXPECT_TRUE(help().Info->isHidden());
    EXPECT_TRUE(program->messages.requests.empty());

    const auto& texts = page(0).texts();
    ASSERT_FALSE(texts.empty());
    // The heading first: 3 pixels lower, then a pixel higher for its mark.
    EXPECT_EQ(texts.front().style, HelpStyle::Heading);
    EXPECT_EQ(texts.front().at, QPoint(4, 3));
    for (HelpStyle style : {HelpStyle::Plain, HelpStyle::Bold, HelpStyle::Red})
        EXPECT_TRUE(std::ranges::any_of(texts, [&](const auto& t) { return t.style == style; }));
    // A plain part and the bold part after it on one line, side by side.
    const auto bold = std::ranges::find(texts, QStringLiteral("Silnik"), &HelpPage::Text::text);
    ASSERT_NE(bold, texts.end());
    const auto& before = *(bold - 1);
    EXPECT_EQ(before.text, "1. Połącz się ze sterownikiem ");
    EXPECT_EQ(bold->at.y(), before.at.y() - 1);
    EXPECT_EQ(bold->at.x(),
              4 + QFontMetrics(helpFont(HelpStyle::Plain)).horizontalAdvance(before.text));

    const auto& pictures = page(0).pictures();
    ASSERT_EQ(pictures.size(), 2u);
    for (const auto& picture : pictures) {
        EXPECT_EQ(picture.at.x(), 30);
        EXPECT_LE(picture.at.y() + picture.size.height() + 30, page(0).height());
    }
    EXPECT_FALSE(page(1).isVisibleTo(help().ScrollBox));

    // "Pokaż pomoc" stays, and the filters start over from the lists shown.
    EXPECT_TRUE(help().B_POKAZ->isEnabled());
    help().B_POKAZ->click();
    EXPECT_EQ(page(0).pictures().size(), 2u) << "the same entry again";
    choose(Topic, QStringLiteral("Nastawy podstawowe przepustnicy"));
    EXPECT_EQ(items(Make), expectedValues(Make, {{Topic, "Nastawy podstawowe przepustnicy"}}));
}

TEST_F(HelpScreenTest, ALongEntryGoesOnToTheNextPicture) {
    chooseRow(shippedRow("Passat B5", "1.8T", "Gniazdo diagnostyczne i schematy połączeń"));
    help().B_POKAZ->click();
    EXPECT_GT(page(0).height(), HelpArea::kPageLimit);
    ASSERT_TRUE(page(1).isVisibleTo(help().ScrollBox));
    EXPECT_EQ(page(1).y(), page(0).y() + page(0).height());
    EXPECT_FALSE(page(1).texts().empty() && page(1).pictures().empty());
    EXPECT_FALSE(page(2).isVisibleTo(help().ScrollBox));
    EXPECT_EQ(help().ScrollBox->widget()->height(), page(0).height() + page(1).height());

    // A new search empties the area and hides the second picture again.
    help().B_RESET->click();
    EXPECT_EQ(page(0).height(), HelpArea::kFirstPageHeight);
    EXPECT_TRUE(page(0).texts().empty());
    EXPECT_FALSE(page(1).isVisibleTo(help().ScrollBox));
    EXPECT_TRUE(help().Label_Info->text().isEmpty());
}

TEST_F(HelpScreenTest, WyjdzCloses) {
    help().B_WYJDZ->click();
    EXPECT_FALSE(help().isVisible());
}

// Help files of the tests' own.
class OwnHelpTest : public test::HelpScreenFixture {};

constexpr std::string_view kSafeQueryRows =
    "TEMAT - Odczyt\n"
    "@ Audi | A4' OR 'x'='x | 2001 | Silnik | 1.8T\n"
    "@ Audi | A6'); DROP TABLE HELP; -- | 2002 | Silnik | 2.5 TDI\n"
    "[Audi]\n"
    "tekst\n"
    "[koniec]\n";

TEST_F(OwnHelpTest, AValueWithQuotesCannotChangeTheQuery) {
    // A second make, so that a query widened by the value would show it.
    writeOwnHelp(folder, "Audi.sys", kSafeQueryRows,
                 {{"Seat", "Leon", "2003", "Silnik", "1.8T", "Inne"}});
    start();
    open();
    choose(Model, QStringLiteral("A4' OR 'x'='x"));
    EXPECT_EQ(items(Make), std::set<std::string>{"Audi"});
    EXPECT_EQ(items(Topic), std::set<std::string>{"Odczyt"});
    EXPECT_EQ(items(Year), std::set<std::string>{"2001"});
    help().B_RESET->click();
    choose(Model, QStringLiteral("A6'); DROP TABLE HELP; --"));
    EXPECT_EQ(items(Engine), std::set<std::string>{"2.5 TDI"});
    help().B_RESET->click();
    EXPECT_EQ(items(Make), (std::set<std::string>{"Audi", "Seat"})) << "the table is still there";
}

TEST_F(OwnHelpTest, MissingPicturesAndPicturesOutsideRysunki) {
    test::linkShippedHelp(folder, false);
    std::filesystem::remove(folder / "VW.sys");
    std::filesystem::copy_file(test::kBinDir / "Rysunki" / "kluczyk.png", folder / "poza.png");
    const std::string outside = (folder / "poza.png").string();
    writeOwnHelp(folder, "VW.sys",
                 "TEMAT - Rysunki\n"
                 "@ Volkswagen | Golf | 2001 | Silnik | 1.9\n"
                 "[Golf]\n"
                 "<IMGSRC=kluczyk.png>\n"
                 "<IMGSRC=brak.png>\n"
                 "<IMGSRC=../poza.png>\n"
                 "<IMGSRC=..\\poza.png>\n"
                 "<IMGSRC=" +
                     outside +
                     ">\n"
                     "[koniec]\n");
    start();
    open();
    chooseRow({"Volkswagen", "Golf", "2001", "Silnik", "1.9", "Rysunki"});
    help().B_POKAZ->click();
    ASSERT_EQ(page(0).pictures().size(), 1u);
    const int pictureBottom = 1 + page(0).pictures()[0].size.height();
    const std::vector<QString> missing(4, kMissingPictureText);
    EXPECT_EQ(drawnTexts(), missing);
    EXPECT_EQ(page(0).texts()[0].at, QPoint(4, pictureBottom));
    EXPECT_EQ(page(0).texts()[1].at, QPoint(4, pictureBottom + 16));
}

// Links inside "Rysunki" are followed as far as they stay inside it: a link to
// a picture beside it, a link to /etc/passwd and a linked folder outside it
// give the missing-picture text, a link between its own pictures and a
// "Rysunki" that is itself a link are drawn.
TEST_F(OwnHelpTest, PicturesThroughLinksStayInsideRysunki) {
    const std::filesystem::path shipped = test::kBinDir / "Rysunki" / "kluczyk.png";
    const std::filesystem::path pictures = folder / "obrazki";
    std::filesystem::create_directories(pictures / "wewnatrz");
    std::filesystem::create_directories(folder / "poza");
    std::filesystem::copy_file(shipped, pictures / "kluczyk.png");
    std::filesystem::copy_file(shipped, folder / "poza" / "kluczyk.png");
    std::filesystem::create_symlink(folder / "obrazki", folder / "Rysunki");
    std::filesystem::create_symlink("kluczyk.png", pictures / "ten_sam.png");
    std::filesystem::create_symlink("../kluczyk.png", pictures / "wewnatrz" / "w_gore.png");
    std::filesystem::create_symlink(folder / "poza" / "kluczyk.png", pictures / "poza.png");
    std::filesystem::create_symlink("/etc/passwd", pictures / "passwd.png");
    std::filesystem::create_symlink(folder / "poza", pictures / "folder");
    std::filesystem::create_symlink("../poza", pictures / "folder_wzgledny");
    std::filesystem::create_symlink("brak.png", pictures / "zerwany.png");
    writeOwnHelp(folder, "VW.sys",
                 "TEMAT - Rysunki\n"
                 "@ Volkswagen | Golf | 2001 | Silnik | 1.9\n"
                 "[Golf]\n"
                 "<IMGSRC=ten_sam.png>\n"
                 "<IMGSRC=wewnatrz/w_gore.png>\n"
                 "<IMGSRC=poza.png>\n"
                 "<IMGSRC=passwd.png>\n"
                 "<IMGSRC=folder/kluczyk.png>\n"
                 "<IMGSRC=folder_wzgledny\\kluczyk.png>\n"
                 "<IMGSRC=zerwany.png>\n"
                 "[koniec]\n");
    start();
    open();
    chooseRow({"Volkswagen", "Golf", "2001", "Silnik", "1.9", "Rysunki"});
    help().B_POKAZ->click();
    ASSERT_EQ(page(0).pictures().size(), 2u);
    const QString inside =
        QString::fromStdString(std::filesystem::canonical(pictures / "kluczyk.png").string());
    for (const auto& picture : page(0).pictures())
        EXPECT_EQ(picture.file, inside) << "the resolved file is the one read";
    const std::vector<QString> missing(5, kMissingPictureText);
    EXPECT_EQ(drawnTexts(), missing);
}

TEST_F(OwnHelpTest, AMakeWithoutItsContentFile) {
    writeOwnHelp(folder, "Seat.sys",
                 "TEMAT - Odczyt\n@ Seat | Leon | 2003 | Silnik | 1.8T\n[Leon]\ntekst\n[koniec]\n");
    std::filesystem::remove(folder / "Seat.sys");
    start();
    open();
    chooseRow({"Seat", "Leon", "2003", "Silnik", "1.8T", "Odczyt"});
    help().B_POKAZ->click();
    ASSERT_EQ(program->messages.requests.size(), 1u);
    const MessageRequest& message = program->messages.requests[0];
    EXPECT_EQ(message.caption, "Błąd");
    EXPECT_EQ(message.text, "Błąd odczytu bazy danych!");
    EXPECT_EQ(message.icon, QMessageBox::Critical);
    EXPECT_TRUE(page(0).texts().empty());
    EXPECT_TRUE(help().Info->isHidden());
    EXPECT_TRUE(help().isVisible());
}

TEST_F(OwnHelpTest, AMakeOfNoContentFile) {
    ASSERT_EQ(datatool::writeHelpIndex(folder / "Help.db",
                                       {{{"Opel", "Astra", "2001", "Silnik", "1.6", "Odczyt"}}}),
              "");
    test::linkShippedHelp(folder, false);
    start();
    open();
    chooseRow({"Opel", "Astra", "2001", "Silnik", "1.6", "Odczyt"});
    help().B_POKAZ->click();
    ASSERT_EQ(program->messages.requests.size(), 1u);
    EXPECT_EQ(program->messages.requests[0].text, "Błąd odczytu bazy danych!");
}

TEST_F(OwnHelpTest, AMissingOrDamagedDatabaseKeepsTheScreenClosed) {
    const struct {
        const char* name;
        std::string bytes;  // of Help.db; none for a missing one
        const char* reason;
    } cases[] = {
        {"missing", {}, "Brak pliku Help.db"},
        // The kind of fault in Polish; SQLite's English text only in parentheses.
        {"not a database", std::string(4096, 'x'),
         "Plik Help.db jest uszkodzony: nie jest bazą danych SQLite (SQLite: file is not a "
         "database)."},
        {"empty", std::string(), "Plik Help.db jest uszkodzony: brak tabeli"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        std::filesystem::remove(folder / "Help.db");
        if (std::string_view(entry.name) != "missing") folder.write("Help.db", entry.bytes);
        start();
        pressPomoc();
        EXPECT_FALSE(help().isVisible());
        ASSERT_EQ(program->messages.requests.size(), 1u);
        EXPECT_TRUE(program->messages.requests[0].text.contains(QString::fromUtf8(entry.reason)))
            << program->messages.requests[0].text.toStdString();
        EXPECT_EQ(program->messages.requests[0].icon, QMessageBox::Critical);
        program.reset();
    }
    // Put in place after the start, it is opened at the next press.
    std::filesystem::remove(folder / "Help.db");
    start();
    pressPomoc();
    std::filesystem::create_symlink(test::kBinDir / "Help.db", folder / "Help.db");
    pressPomoc();
    EXPECT_TRUE(help().isVisible());
    EXPECT_EQ(items(Make).size(), 4u);
}

// The whole program without its help files: the diagnosis goes on.
TEST(HelpInTheProgram, WithoutHelpFilesTheProgramKeepsWorking) {
    test::ScreenProgram program;
    ASSERT_TRUE(program.started);
    program.main().B_POMOC->click();
    ASSERT_EQ(program.messages.requests.size(), 1u);
    EXPECT_TRUE(program.messages.requests[0].text.contains(QStringLiteral("Help.db")));
    EXPECT_FALSE(program.screens().find(ScreenRole::Help)->isVisible());
    EXPECT_TRUE(program.connectTo("01"));
    program.leaveMenu();
}

}  // namespace
}  // namespace hd
