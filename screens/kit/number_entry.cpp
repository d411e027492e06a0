/*
 * Provides a line edit that takes only digits; after each edit, `keepWithinLimits` clamps the
 * typed number into `lowest_`..`highest_`.
 */
#include "screens/kit/number_entry.h"

#include <QRegularExpressionValidator>
#include <algorithm>

#include "screens/kit/screen_fields.h"

namespace hd {

NumberEntry::NumberEntry(const QString& objectName, QWidget* parent) : QLineEdit(parent) {
    setObjectName(objectName);
    // More digits than a limit has would only be cut back to it.
    setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), this));
    setAlignment(Qt::AlignCenter);
    paintAsField(*this);
    connect(this, &QLineEdit::textEdited, this, &NumberEntry::keepWithinLimits);
}

void NumberEntry::setLimits(int lowest, int highest) {
    lowest_ = lowest;
    highest_ = highest;
}

int NumberEntry::number(int fallback) const {
    bool ok = false;
    const int typed = text().toInt(&ok);
    // Empty text fails `toInt`, which gives `fallback`.
    return ok ? typed : fallback;
}

void NumberEntry::keepWithinLimits() {
    bool ok = false;
    const int typed = text().toInt(&ok);
    // An empty field is left empty.
    if (!ok) return;
    const int kept = std::clamp(typed, lowest_, highest_);
    // With limits 1..80, typing "95" shows "80". `setText` does not emit `textEdited`, so this
    // does not run again.
    if (kept != typed) setNumber(kept);
}

}  // namespace hd
