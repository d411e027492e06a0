#pragma once
// The long-coding assistant: the coding of the coding screen's entry split
// into bytes; the user picks a byte and changes it bit by bit, or by the bit
// fields that the unit's long-coding description file names. "Ok" writes the
// coding back into the entry, "Anuluj" leaves it as it was.
//
// A coding of any length gets a field per byte, and a byte as many rows as
// its description has; what does not fit scrolls.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <filesystem>
#include <vector>

#include "data/long_coding_file.h"
#include "dispatch/dispatch_targets.h"
#include "shell/shape_button.h"

namespace hd {

class TForm_Pomocnik : public QWidget, public DispatchTarget {
public:
    TForm_Pomocnik();

    QLabel* Label3;  // the title
    QLabel* Label1;  // the byte count
    QLineEdit* Edit;
    QScrollArea* SB_BAJTY;  // the byte fields "Bajt0", "Bajt1" ...
    QLineEdit* Edit_Bajt;
    QLabel* Label2;
    QLineEdit* Edit_Binarnie;
    QLabel* L_PLIK;
    QScrollArea* Panel_Bity;
    ShapeButton* B_WCZYTAJ;
    ShapeButton* B_OK;
    ShapeButton* B_ANULUJ;

    // Shows the assistant modally for the coding in `entry` until it closes.
    void editCoding(QLineEdit& entry);

    const std::vector<QLineEdit*>& byteFields() const { return byteFields_; }
    size_t selectedByte() const { return selected_; }
    // The rows of the selected byte, top to bottom.
    std::vector<QCheckBox*> bitBoxes() const;
    std::vector<QComboBox*> fieldLists() const;

    // DispatchTarget
    void pressLeaveButton() override { B_ANULUJClick(); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct BitRow {
        QCheckBox* box;
        uint8_t bit;
    };
    struct FieldRow {
        QComboBox* list;
        uint8_t mask;  // the half of the byte that its values set
    };

    void FormShow();
    void B_WCZYTAJClick();
    void B_OKClick();
    void B_ANULUJClick() { close(); }
    void applyLayout();
    void createByteFields(const QString& coding);
    void loadDescription(const std::filesystem::path& file);
    void selectByte(size_t index);
    void removeRows();
    void buildRows();
    void addBitRow(uint8_t bit, const QString& name, const QString& description, int width);
    void addFieldRow(const LongCodingRow& row);
    // Sets the bits of `mask` in the selected byte to those of `bits`.
    void changeSelectedByte(uint8_t mask, uint8_t bits);
    void showSelectedByte();

    uint8_t selectedValue() const;

    QLineEdit* entry_ = nullptr;
    std::vector<QLineEdit*> byteFields_;
    size_t selected_ = 0;
    LongCodingDescription description_;
    std::vector<QWidget*> rowWidgets_;
    std::vector<BitRow> bitRows_;
    std::vector<FieldRow> fieldRows_;
    // The top of the next row in the bit panel, in design coordinates.
    int nextRowTop_ = 0;
};

}  // namespace hd
