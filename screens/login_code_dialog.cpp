/*
 * Runs the 7-digit code dialog. The constructor makes the captions, three digit entries and three
 * number lists. FormShow lays them out and sets the date lists to today on every show. B_OKClick
 * checks the entries, derives the login number with sevenDigitLoginNumber and hands it to
 * sendLogin before closing. The checks stop at the first field that fails, so at most one message
 * appears per press.
 */
#include "screens/login_code_dialog.h"

#include <QDate>
#include <QRegularExpressionValidator>
#include <array>
#include <chrono>
#include <optional>
#include <tuple>

#include "data/login_code.h"
#include "screens/kit/screen_fields.h"
#include "screens/login_screen.h"
#include "shell/message_box.h"
#include "shell/screen_controls.h"
#include "shell/screen_library.h"

namespace hd {
namespace {

constexpr int kFirstYear = 2001;
// A derived number above this, or below zero, is refused with a message instead of being sent.
constexpr int kHighestLogin = 9999;

const QColor kGradientBottom(214, 222, 206);
const QColor kText(24, 40, 24);

// The 800 x 600 design.
constexpr DialogDesign kDesign{
    .client = {380, 228},
    .heading = {0, 12, 380, 24, 13},
    .ok = {40, 172, 140, 38, 11},
    .cancel = {200, 172, 140, 38, 11},
};
// Each field's caption is placed above it through captionAbove, so these placements hold only the
// fields themselves.
constexpr ControlPlacement kCode{20, 64, 130, 28, 12};
constexpr ControlPlacement kWorkshop{166, 64, 96, 28, 12};
constexpr ControlPlacement kImporter{278, 64, 82, 28, 12};
constexpr ControlPlacement kDay{20, 124, 70, 28, 11};
constexpr ControlPlacement kMonth{106, 124, 70, 28, 11};
constexpr ControlPlacement kYear{192, 124, 90, 28, 11};

QLabel* makeFieldCaption(const char* name, const QString& text, QWidget* parent) {
    return makeLabel(QString::fromLatin1(name), text, parent, {.colour = kText});
}

// Digits only, starting at "0"; nine digits hold any number the checks meet.
QLineEdit* makeDigitsEntry(const char* name, QWidget* parent) {
    // The validator allows at most nine digits, so any text it accepts fits in a uint32_t.
    auto* entry = new QLineEdit(QStringLiteral("0"), parent);
    entry->setObjectName(QString::fromLatin1(name));
    entry->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), entry));
    return entry;
}

QComboBox* makeNumberList(const char* name, int first, int last, QWidget* parent) {
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    for (int number = first; number <= last; ++number)
        list->addItem(QString::number(number));
    return list;
}

// What one field needs: the message when it is empty (with its caption and
// icon), its range and the message when it lies outside.
struct FieldCheck {
    QLineEdit* field;
    QString emptyCaption;
    QMessageBox::Icon emptyIcon;
    QString empty;
    uint32_t lowest;
    uint32_t highest;
    QString outside;
};

void showError(const QString& text) {
    showMessage(kMessageCaption, text, QMessageBox::Critical);
}

// The field's number when it passes; nothing when it does not, after the
// message (a text that is no number ends the checks without one).
std::optional<uint32_t> checked(const FieldCheck& check) {
    // An empty field gets its own caption and icon: the WSC message has no icon, while the other
    // two use the critical icon.
    if (check.field->text().isEmpty()) {
        showMessage(check.emptyCaption, check.empty, check.emptyIcon);
        return std::nullopt;
    }
    bool ok = false;
    const uint32_t number = check.field->text().toUInt(&ok);
    if (!ok) return std::nullopt;
    // The range is inclusive: for WSC, 1 and 99999 pass, while 0 and 100000 are refused.
    if (number < check.lowest || number > check.highest) {
        showError(check.outside);
        return std::nullopt;
    }
    return number;
}

}  // namespace

TForm_Logowanie7::TForm_Logowanie7()
    : SmallDialogOf(QStringLiteral("Form_Logowanie7"), QStringLiteral("Logowanie"),
                    QStringLiteral("7- cyfrowy kod logowania"),
                    DialogLook{.fillBottom = kGradientBottom, .heading = kText}),
      L_7SKC(makeFieldCaption("L_7SKC", QStringLiteral("7-cyfrowy kod"), this)),
      E_7SKC(makeDigitsEntry("E_7SKC", this)),
      L_WSC(makeFieldCaption("L_WSC", QStringLiteral("WSC"), this)),
      E_WSC(makeDigitsEntry("E_WSC", this)),
      L_IMP(makeFieldCaption("L_IMP", QStringLiteral("Importer"), this)),
      E_IMP(makeDigitsEntry("E_IMP", this)),
      L_DAY(makeFieldCaption("L_DAY", QStringLiteral("Dzień"), this)),
      CB_DAY(makeNumberList("CB_DAY", 1, 31, this)),
      L_MONTH(makeFieldCaption("L_MONTH", QStringLiteral("Miesiąc"), this)),
      CB_MONTH(makeNumberList("CB_MONTH", 1, 12, this)),
      L_YEAR(makeFieldCaption("L_YEAR", QStringLiteral("Rok"), this)),
      CB_YEAR(new QComboBox(this)) {
    CB_YEAR->setObjectName(QStringLiteral("CB_YEAR"));
    for (QWidget* field :
         std::initializer_list<QWidget*>{E_7SKC, E_WSC, E_IMP, CB_DAY, CB_MONTH, CB_YEAR})
        paintAsField(*field);
}

void TForm_Logowanie7::FormShow() {
    layoutFrame(kDesign);
    // Each row pairs a caption, its field and the field's design placement.
    const std::tuple<QLabel*, QWidget*, ControlPlacement> fields[] = {
        {L_7SKC, E_7SKC, kCode}, {L_WSC, E_WSC, kWorkshop},   {L_IMP, E_IMP, kImporter},
        {L_DAY, CB_DAY, kDay},   {L_MONTH, CB_MONTH, kMonth}, {L_YEAR, CB_YEAR, kYear},
    };
    for (const auto& [caption, field, placement] : fields) {
        placeScaled(*caption, captionAbove(placement));
        placeScaled(*field, placement);
    }
    // This replaces the face that layoutFrame has just set, so this dialog's buttons use the plain
    // dialog-button picture.
    for (ShapeButton* button : {B_OK, B_ANULUJ})
        button->setFace(screenPicture(slot::kDialogButton));

    const QDate today = QDate::currentDate();
    // Clearing first stops repeated shows from adding the years again; in year Y the list then
    // holds Y - 2000 items, ending at the current year.
    CB_YEAR->clear();
    for (int year = kFirstYear; year <= today.year(); ++year)
        CB_YEAR->addItem(QString::number(year));
    CB_YEAR->setCurrentText(QString::number(today.year()));
    // The index is the month minus 1 and the day minus 1, because both lists start at 1.
    CB_MONTH->setCurrentIndex(today.month() - 1);
    CB_DAY->setCurrentIndex(today.day() - 1);
    E_7SKC->setFocus();
}

void TForm_Logowanie7::B_OKClick() {
    // Checked in this order regardless of the layout, so with every field empty only the WSC
    // message appears. The same order fixes the unpacking of the numbers below.
    const FieldCheck checks[] = {
        {E_WSC, QStringLiteral("Uzupełnij"), QMessageBox::NoIcon, QStringLiteral("Brak WSC!"), 1,
         99999, QStringLiteral("Nieprawidłowa wartość WSC!")},
        {E_IMP, kMessageCaption, QMessageBox::Critical, QStringLiteral("Brak numeru importera!"), 1,
         999, QStringLiteral("Nieprawidłowa wartość numeru importera!")},
        {E_7SKC, kMessageCaption, QMessageBox::Critical,
         QStringLiteral("Brak numeru 7 cyfrowego kodu login!"), 1, 5000000,
         QStringLiteral("Nieprawidłowy 7 cyfrowy kod login!")},
    };
    std::array<uint32_t, std::size(checks)> numbers{};
    for (size_t i = 0; i < numbers.size(); ++i) {
        const auto number = checked(checks[i]);
        if (!number) return;
        numbers[i] = *number;
    }
    // The binding follows the order of the checks: WSC, then importer, then code.
    const auto [workshopCode, importer, code] = numbers;
    // The lists hold only numbers, so these conversions read the selected figures; the year goes
    // through toInt because std::chrono::year takes an int.
    const std::chrono::year_month_day date{std::chrono::year(CB_YEAR->currentText().toInt()),
                                           std::chrono::month(CB_MONTH->currentText().toUInt()),
                                           std::chrono::day(CB_DAY->currentText().toUInt())};
    const int32_t login = sevenDigitLoginNumber(code, workshopCode, importer, date);
    // Only results from 0 to 9999 get past this test, so the uint16_t cast below keeps the whole
    // value.
    if (login < 0 || login > kHighestLogin) {
        showError(QStringLiteral("Nieprawidłowe dane!"));
        return;
    }
    sendLogin(static_cast<uint16_t>(login));
    // The dialog closes only after sending; after any failed check above it stays open with the
    // entries as typed.
    close();
}

}  // namespace hd
