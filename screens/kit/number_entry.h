#pragma once
// An entry for a block or channel number: digits only, and a typed number
// outside the limits becomes the nearest limit at once.

#include <QLineEdit>

namespace hd {

class NumberEntry : public QLineEdit {
public:
    NumberEntry(const QString& objectName, QWidget* parent);

    // For what is typed from now on; the text stays as it is.
    void setLimits(int lowest, int highest);
    int lowest() const { return lowest_; }
    int highest() const { return highest_; }
    // The number in the entry; `fallback` when it holds none.
    int number(int fallback) const;
    void setNumber(int number) { setText(QString::number(number)); }

private:
    void keepWithinLimits();

    int lowest_ = 0;
    int highest_ = 255;
};

}  // namespace hd
