/*
 * Provides the entry fields of the coding screens and their checks. `CodingEntry` is a line edit
 * that runs `keepValid` on each edit. In number mode it clamps the text with `clampedNumber`; in
 * hex mode it relies on a validator and turns the text to upper case. `allFilled` and
 * `longCodingFits` return false after showing their message.
 */
#include "screens/kit/coding_entry.h"

#include <QRegularExpressionValidator>
#include <algorithm>

#include "link/kwp2000/kwp2000_services.h"
#include "screens/kit/screen_fields.h"
#include "shell/message_box.h"

namespace hd {

// With `highest` 255, "300" goes 3, 30, then 300 clamped to 255; "12a" gives 0. Clamping at each
// digit keeps `number` from growing past `highest * 10 + 9`.
uint32_t clampedNumber(const QString& text, uint32_t highest) {
    if (text.isEmpty()) return 0;
    uint64_t number = 0;
    for (const QChar character : text) {
        if (character < QLatin1Char('0') || character > QLatin1Char('9')) return 0;
        number = std::min<uint64_t>(number * 10 + (character.unicode() - '0'), highest);
    }
    return static_cast<uint32_t>(number);
}

bool allFilled(std::initializer_list<const CodingEntry*> entries) {
    // An empty list counts as filled.
    if (std::ranges::none_of(entries,
                             [](const CodingEntry* entry) { return entry->text().isEmpty(); }))
        return true;
    showMessage(kMessageCaption, QStringLiteral("Należy uzupełnić wszystkie wymagane pola!"),
                QMessageBox::Information);
    return false;
}

bool longCodingFits(const QString& digits) {
    // An empty optional means the digits fit; otherwise it holds the message.
    const auto tooLong = kwp2000::longCodingTooLong(static_cast<size_t>(digits.size()));
    if (!tooLong) return true;
    showMessage(kMessageCaption, QString::fromStdString(*tooLong), QMessageBox::Information);
    return false;
}

CodingEntry::CodingEntry(const QString& objectName, QWidget* parent)
    : QLineEdit(parent),
      hexValidator_(new QRegularExpressionValidator(
          QRegularExpression(QStringLiteral("[0-9A-Fa-f]*")), this)) {
    setObjectName(objectName);
    paintAsField(*this);
    connect(this, &QLineEdit::textEdited, this, &CodingEntry::keepValid);
}

void CodingEntry::acceptNumbers(uint32_t highest, WhenEmptied emptied) {
    hexDigits_ = false;
    highest_ = highest;
    emptied_ = emptied;
    // With no validator, `keepValid` does all the checking.
    setValidator(nullptr);
}

void CodingEntry::acceptHexDigits() {
    hexDigits_ = true;
    setValidator(hexValidator_);
}

uint32_t CodingEntry::number() const {
    return clampedNumber(text(), highest_);
}

// Written back only when it changes, so that the cursor stays where it is
// while the text is already valid.
void CodingEntry::keepValid() {
    QString kept;
    if (hexDigits_)
        kept = text().toUpper();
    else if (!text().isEmpty() || emptied_ == WhenEmptied::BecomesZero)
        kept = QString::number(clampedNumber(text(), highest_));
    if (kept == text()) return;
    const int cursor = cursorPosition();
    setText(kept);
    // The cursor stays where it was but never past the end of the shorter text.
    setCursorPosition(std::min<int>(cursor, static_cast<int>(kept.size())));
}

}  // namespace hd
