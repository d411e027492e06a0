/*
 * Keeps the radio buttons in a vector and also registers each one in a QButtonGroup, with its
 * position as its id. The group then reports the checked id, which is the item index. The vertical
 * layout stacks the buttons with no spacing.
 */
#include "app/radio_group_box.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace hd {

RadioGroupBox::RadioGroupBox(const QString& objectName, QWidget* parent)
    : QGroupBox(parent), group_(new QButtonGroup(this)) {
    setObjectName(objectName);
    setFont(QFont(QStringLiteral("Arial")));
    // The items share the height evenly, close to the frame, as the small
    // dialogs have little room.
    auto* items = new QVBoxLayout(this);
    // Small margins and no spacing leave the buttons close to the frame.
    items->setContentsMargins(6, 2, 6, 2);
    items->setSpacing(0);
}

void RadioGroupBox::setItems(const QStringList& items) {
    // Deleting a button also takes it out of the button group and the layout, so the new items are
    // numbered from 0 again.
    for (QRadioButton* button : buttons_)
        delete button;
    buttons_.clear();
    for (const QString& text : items) {
        auto* button = new QRadioButton(text, this);
        // The id is the position, so checkedId() equals the item index. For example, the third
        // item has id 2.
        group_->addButton(button, static_cast<int>(buttons_.size()));
        layout()->addWidget(button);
        buttons_.push_back(button);
    }
}

QStringList RadioGroupBox::items() const {
    QStringList texts;
    for (const QRadioButton* button : buttons_)
        texts << button->text();
    return texts;
}

QRadioButton* RadioGroupBox::item(int index) const {
    return index >= 0 && index < static_cast<int>(buttons_.size())
               ? buttons_[static_cast<size_t>(index)]
               : nullptr;
}

int RadioGroupBox::itemIndex() const {
    return group_->checkedId();
}

void RadioGroupBox::setItemIndex(int index) {
    // item() returns null for an index outside 0..size-1, so such an index changes nothing.
    if (QRadioButton* button = item(index)) button->setChecked(true);
}

}  // namespace hd
