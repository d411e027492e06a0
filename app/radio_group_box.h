#pragma once
// A framed group of radio buttons, one per item, of which at most one is
// selected. The layouts set its place and font; the items share its height.

#include <QGroupBox>
#include <QStringList>
#include <vector>

class QButtonGroup;
class QRadioButton;

namespace hd {

class RadioGroupBox : public QGroupBox {
public:
    RadioGroupBox(const QString& objectName, QWidget* parent);

    // Replaces the items; none is selected afterwards.
    void setItems(const QStringList& items);
    QStringList items() const;
    QRadioButton* item(int index) const;

    // -1 while none is selected.
    int itemIndex() const;
    // Selects the item; an index out of range leaves the selection as it is.
    void setItemIndex(int index);

private:
    QButtonGroup* group_;
    std::vector<QRadioButton*> buttons_;
};

}  // namespace hd
