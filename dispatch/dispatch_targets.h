#pragma once
// What the event dispatcher and the screens need from one another. A screen
// implements the interface of its kind; whoever needs it finds it by its role
// in the screen set and leaves alone a screen that does not exist.

#include <QString>
#include <QStringList>
#include <cstdint>

#include "record/diag_session.h"

namespace hd {

class ActivityLight;
struct EventResults;

// Every screen that the dispatcher updates.
class DispatchTarget {
public:
    virtual ~DispatchTarget() = default;

    // Set while the screen is shown (the function menu: from its first
    // activation). The dispatcher acts on a screen only while it is set, not
    // by the platform's visibility.
    bool visibleFlag() const { return visible_; }

    // Runs the leaving button's click handler, as if the user pressed it.
    virtual void pressLeaveButton() = 0;
    // The events whose work belongs to the screen's own unit; called only
    // while the screen is visible unless its row says otherwise. `results` are
    // those the event announced, copied when it was posted: the session record
    // may already hold the next answer.
    virtual void handleEvent(uint8_t code, const EventResults& results) {
        (void)code;
        (void)results;
    }
    // After a lost link has been resumed: runs the shown handler again, which
    // posts the screen's request anew.
    virtual void restartAfterResume() {}
    // The light that blinks with the keep-alive, on screens that have one.
    virtual ActivityLight* activityLight() { return nullptr; }
    // The blink counter of the keep-alive event.
    uint32_t& linkAliveBlinks() { return linkAliveBlinks_; }

protected:
    void setVisibleFlag(bool visible) { visible_ = visible; }

private:
    bool visible_ = false;
    uint32_t linkAliveBlinks_ = 0;
};

// The identification fields of the function menu.
enum class MenuPanel { PartNumber, Component, Coding, WorkshopCode, Importer, Extra1, Extra2 };

// The twelve function buttons of the function menu.
enum class MenuFunction {
    Identification,
    FaultCodes,
    MeasuringBlocks,
    SingleReading,
    Readiness,
    ExtendedIdentification,
    OutputTests,
    BasicSetting,
    Coding,
    Adaptation,
    Login,
    ProtectedAccess,
};

class FunctionMenuTarget : public DispatchTarget {
public:
    virtual void setProtocolText(const QString& text) = 0;
    virtual void setPanelText(MenuPanel panel, const QString& text) = 0;
    virtual QString panelText(MenuPanel panel) const = 0;
    // Buttons are only ever enabled while the menu is open, never disabled.
    virtual void enableFunction(MenuFunction function) = 0;
    virtual void setAdaptationCaption(const QString& caption) = 0;
    // The status screen hides "INFORMACJE O STEROWNIKU" while it is shown.
    virtual void setInformationLabelShown(bool shown) = 0;
    // "Powrót" has been pressed: no new connection attempt is wanted.
    virtual bool isLeaving() const = 0;

    // The identification handed over with the unit's latest identification
    // event; the coding screens start from it. Empty until the first one.
    const ControlUnitIdentification& unitIdentification() const { return identification_; }
    void keepUnitIdentification(const ControlUnitIdentification& id) { identification_ = id; }

private:
    ControlUnitIdentification identification_;
};

// The connection status screen.
class StatusTarget : public DispatchTarget {
public:
    // Counts one more attempt and returns the new count.
    virtual uint32_t countAttempt() = 0;
    // Shows the attempt line and repaints it at once.
    virtual void showAttemptLine(const QString& line) = 0;
    // The screen opens and closes from its own timers.
    virtual void startOpenTimer() = 0;
    virtual void startCloseTimer() = 0;
};

// The resume screen.
class ResumeTarget : public DispatchTarget {
public:
    virtual void startOpenTimer() = 0;
    virtual uint32_t countAttempt() = 0;
    // Lets the screen close, telling it that the link is back (or given up).
    virtual void markResumedAndClose() = 0;
    // The user has left the unit: the screen closes, or does not open, and
    // no further attempt is made.
    virtual void breakOff() = 0;
};

// The vehicle scan, opened from the selection screen in one of its two modes.
enum class ScanMode { Detection = 0, Autotest = 1 };
class ScanTarget : public DispatchTarget {
public:
    virtual void setScanMode(ScanMode mode) = 0;
};

// The block number dialog of the measuring blocks, basic settings and adaptation.
enum class BlockChoiceMode { BasicSetting = 0, MeasuringBlocks = 1, Adaptation = 2 };
class BlockChoiceTarget : public DispatchTarget {
public:
    virtual void setChoiceMode(BlockChoiceMode mode) = 0;
    // Puts 1 into the block number field.
    virtual void resetBlockNumber() = 0;
};

// The identification text screen: a unit's extended identification, or the
// report of the vehicle scan.
class IdentificationTextTarget : public DispatchTarget {
public:
    // Unit mode, with the text emptied.
    virtual void prepareForUnit() = 0;
    // Report mode, showing the scan's report lines.
    virtual void prepareForScanReport(const QStringList& lines) = 0;
};

// A dialog that opens from a 1 ms timer of its own, so that the screen which
// starts the timer has closed before the dialog is shown modally.
class TimedDialogTarget : public DispatchTarget {
public:
    virtual void startOpenTimer() = 0;
};

// What the vehicle data dialog does after "Ok".
enum class ReportMode { Print = 0, Save = 1 };

// The printout's vehicle data dialog; its leaving button is "Anuluj".
class VehicleDataTarget : public DispatchTarget {
public:
    // Set by the caller before it shows the dialog.
    virtual void setReportMode(ReportMode mode) = 0;
};

// The fault code screen's list, as the report takes it: one entry per line.
class FaultListSource {
public:
    virtual ~FaultListSource() = default;
    virtual QStringList faultListLines() const = 0;
};

// The slow-code screen's list; the report takes it while the screen is shown.
class SlowCodeListSource : public DispatchTarget {
public:
    virtual QString countLine() const = 0;
    virtual QStringList codeLines() const = 0;
};

// The slow-code screen, which the ignition instruction after the line set-up
// answers.
class SlowCodesTarget : public SlowCodeListSource {
public:
    // OK starts the reading run; Cancel enables the controls again.
    virtual void instructionAnswered(bool ok) = 0;
};

// The printout.
class PrintoutTarget {
public:
    virtual ~PrintoutTarget() = default;
    // Fills the printout from a saved report file and opens its preview.
    // False, with nothing shown, when the file cannot be opened.
    virtual bool previewReportFile(const QString& path) = 0;
};

}  // namespace hd
