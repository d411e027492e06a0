#pragma once
// The entry fields of the coding screens, checked while the user types: a
// number kept within its range, or a long coding of hexadecimal digits.

#include <QLineEdit>
#include <cstdint>
#include <initializer_list>

namespace hd {

class CodingEntry : public QLineEdit {
public:
    CodingEntry(const QString& objectName, QWidget* parent);

    // A number from 0 to `highest`: typed text that is no number becomes 0, a
    // larger number `highest`. An emptied field stays empty, or becomes 0.
    enum class WhenEmptied { StaysEmpty, BecomesZero };
    void acceptNumbers(uint32_t highest, WhenEmptied emptied);
    // Hexadecimal digits only, turned to upper case as they are typed.
    void acceptHexDigits();

    // The number in the field; 0 when it holds none.
    uint32_t number() const;

private:
    void keepValid();

    QValidator* hexValidator_;
    bool hexDigits_ = false;
    uint32_t highest_ = 0;
    WhenEmptied emptied_ = WhenEmptied::StaysEmpty;
};

// True when every entry holds something; otherwise false after the message
// that asks for all of them.
bool allFilled(std::initializer_list<const CodingEntry*> entries);

// True when a long coding of these hexadecimal digits fits one request;
// otherwise false after the message that says how many bytes fit.
bool longCodingFits(const QString& digits);

// The number a text stands for, from 0 to `highest`: 0 for anything but
// decimal digits, `highest` for a larger number.
uint32_t clampedNumber(const QString& text, uint32_t highest);

}  // namespace hd
