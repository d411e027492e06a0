#pragma once
// The workshop help: six drop-down filters (make, model, year, control unit,
// engine, topic) narrow each other to the combinations the help database
// holds; once all six are chosen, "Pokaż pomoc" draws the entry from the
// make's content file into the help area.

#include <QComboBox>
#include <QLabel>
#include <array>
#include <memory>

#include "data/help_content_file.h"
#include "screens/kit/full_screen.h"
#include "shell/shape_button.h"

namespace hd {

class HelpArea;
class HelpIndex;

class TForm_Pomoc : public FullScreen {
public:
    TForm_Pomoc();
    ~TForm_Pomoc() override;

    QLabel* Title;
    QComboBox* MarkaBox;
    QComboBox* ModelBox;
    QComboBox* RocznikBox;
    QComboBox* SterBox;
    QComboBox* SilnikBox;
    QComboBox* TematBox;
    std::array<QLabel*, 6> Captions{};  // above the filters, by HelpColumn
    ShapeButton* B_POKAZ;
    ShapeButton* B_RESET;
    ShapeButton* B_WYJDZ;
    QLabel* Label_Info;  // the heading of the entry shown
    QLabel* Info;        // a notice over the help area while it works
    HelpArea* ScrollBox;

    // The filter of a column.
    QComboBox& filter(HelpColumn column) const;
    // Without its database the screen does not open; the user is told why.
    void setVisible(bool visible) override;

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormClose() override;

private:
    void applyLayout();
    void openIndex();
    void fillAllFilters();
    void filterChanged(HelpColumn column);
    void resetAreaAndFilters();
    void showInfo(const QString& text);
    void B_POKAZClick();
    void B_RESETClick();
    void B_WYJDZClick();

    std::unique_ptr<HelpIndex> index_;
    std::array<bool, 6> chosen_{};
    std::array<QString, 6> chosenValues_;
};

}  // namespace hd
