#pragma once
// A measuring value in a large font on the dark screen, in the colour of its
// row. Colours too dark for the background (blue, black, maroon) get a light
// halo, so that every row stays readable in its own colour.

#include <QLabel>

namespace hd {

class ValueLabel : public QLabel {
public:
    ValueLabel(const QString& objectName, const QColor& colour, QWidget* parent);

    // Sets the largest font size up to `limit` at which the text fits the
    // label's width (fitFontSize); the font changes only when the size does.
    void fitText(int limit);
    int fittedSize() const { return fittedSize_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool halo_;
    int fittedSize_ = 0;
};

}  // namespace hd
