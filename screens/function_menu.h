#pragma once
// The function menu of one connected unit. When it first becomes active it
// starts a diagnosis run; the dispatcher fills in the unit's identification
// and the protocol and enables the buttons of the functions the unit offers.
// Leaving it ends the session.

#include <QLabel>
#include <array>

#include "dispatch/dispatch_targets.h"
#include "screens/kit/returning_screen.h"
#include "shell/activity_light.h"
#include "shell/shape_button.h"

namespace hd {

enum class ScreenRole;

class TForm_Polacz : public BackButtonScreen<FunctionMenuTarget> {
public:
    TForm_Polacz();

    ActivityLight* SC_STATUS;
    QLabel* L_INFORMACJE;
    QLabel* L_PROTOKOL;
    QLabel* Label1;
    QLabel* P_IDENT;
    QLabel* Label2;
    QLabel* P_KOMPONENT;
    QLabel* Label3;
    QLabel* P_KODOWANIE;
    QLabel* Label4;
    QLabel* P_WSC;
    QLabel* Label6;
    QLabel* P_IMPORTER;
    QLabel* Label5;
    QLabel* P_DODATK1;
    QLabel* P_DODATK2;
    QLabel* L_PODSTAWOWE;
    QLabel* L_ZAAWANS;
    ShapeButton* B_PODST1;
    ShapeButton* B_PODST2;
    ShapeButton* B_PODST3;
    ShapeButton* B_PODST4;
    ShapeButton* B_PODST6;
    ShapeButton* B_PODST5;
    ShapeButton* B_ZAAWANS1;
    ShapeButton* B_ZAAWANS2;
    ShapeButton* B_ZAAWANS3;
    ShapeButton* B_ZAAWANS4;
    ShapeButton* B_ZAAWANS5;
    ShapeButton* B_ZAAWANS6;
    ShapeButton* B_POWROT;

    int backPresses() const { return backPresses_; }

    // FunctionMenuTarget
    ActivityLight* activityLight() override { return SC_STATUS; }
    void setProtocolText(const QString& text) override { L_PROTOKOL->setText(text); }
    void setPanelText(MenuPanel panel, const QString& text) override;
    QString panelText(MenuPanel panel) const override;
    void enableFunction(MenuFunction function) override;
    void setAdaptationCaption(const QString& caption) override { B_ZAAWANS4->setText(caption); }
    void setInformationLabelShown(bool shown) override { L_INFORMACJE->setVisible(shown); }
    bool isLeaving() const override { return leaving_; }

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormClose() override;

private:
    void B_POWROTClick() override;
    void B_PODST1Click();
    void B_PODST5Click();
    void B_ZAAWANS1Click();
    void B_ZAAWANS2Click();
    void B_ZAAWANS3Click();
    void applyLayout();
    void connectFunctionButtons();

    // Opens a function's screen modally while it exists; a heading replaces
    // the group headings until the screen has closed.
    void openFunction(ScreenRole role, const QString& heading = {});
    void openBlockChoice(BlockChoiceMode mode);
    bool kw1281InUse() const;

    std::array<ShapeButton*, 12> functionButtons() const;
    std::array<QLabel*, 7> valuePanels() const;

    int backPresses_ = 0;
    bool leaving_ = false;
};

}  // namespace hd
