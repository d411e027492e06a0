/*
 * Each Fake joins a QWidget to one dispatch interface for a ScreenRole and appends "verb Role"
 * entries to screenLog(); the subclasses add the calls of their kind and keep what they were
 * handed in public fields for the test to check. DispatchHarness clears that log, builds the
 * screens of the chosen order into a ScreenSet and ties the main form and session context to them.
 * Its dispatch() then feeds one event through, after which screen<T>(role) gives the fake to
 * inspect.
 */
#pragma once
// Stand-ins for the screens the dispatcher updates, in a screen set of the
// test's own choosing, beside the real main form and session context. Each
// records what it is asked in one shared log.

#include <QWidget>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "dispatch/dispatch_targets.h"
#include "dispatch/session_context.h"
#include "record/event_results.h"
#include "shell/activity_light.h"
#include "shell/main_form.h"
#include "shell/screen_set.h"
#include "support/message_recorder.h"

namespace hd::test {

// "leave FaultCodes", "restart Adaptation", ...: what the screens were asked, in order.
inline std::vector<std::string>& screenLog() {
    // One static log for the whole test process; it outlives each test, which is why
    // DispatchHarness clears it when constructed.
    static std::vector<std::string> log;
    return log;
}

// The names are indexed by the role's numeric value, so they must stay in ScreenRole's declaration
// order and the role must be one of these 30.
inline std::string roleName(ScreenRole role) {
    static const char* const kNames[] = {"SlowCodeChoice",     "ControlUnitSelection",
                                         "FunctionMenu",       "ConnectionStatus",
                                         "FaultCodes",         "MeasuringBlocks4",
                                         "BlockChoice",        "MeasuringBlocks10",
                                         "Readiness",          "OutputTests",
                                         "CodingKw1281",       "Login",
                                         "Adaptation",         "SingleReading",
                                         "LoginSevenDigits",   "AdvancedIdentification",
                                         "OutputTestsKwp2000", "CodingKwp2000",
                                         "CodingAssistant",    "VehicleScan",
                                         "OptionsMenu",        "HeaderLines",
                                         "ConnectionWay",      "WindowSize",
                                         "VehicleData",        "Printout",
                                         "SlowCodes",          "Resume",
                                         "VehicleScan2",       "Help"};
    return kNames[static_cast<size_t>(role)];
}

// What every fake screen does; `Target` is the interface of its kind.
template <class Target>
class Fake : public QWidget, public Target {
public:
    // The activity light is a child widget named SC_STATUS; the widget's object name becomes the
    // role's name, e.g. "FaultCodes".
    explicit Fake(ScreenRole role) : light(QStringLiteral("SC_STATUS"), this), role_(role) {
        setObjectName(QString::fromStdString(roleName(role)));
    }

    // Goes through the target's setVisibleFlag rather than QWidget::setVisible.
    void setShown(bool shown) { this->setVisibleFlag(shown); }
    void pressLeaveButton() override { record("leave"); }
    // With throwOnEvent set, the throw comes before anything is stored, so events and lastResults
    // keep their earlier contents.
    void handleEvent(uint8_t code, const EventResults& results) override {
        if (throwOnEvent) throw std::runtime_error("a failing screen");
        events.push_back(code);
        lastResults = results;
    }
    void restartAfterResume() override { record("restart"); }
    ActivityLight* activityLight() override { return &light; }

    std::vector<int> events;
    EventResults lastResults;
    bool throwOnEvent = false;
    ActivityLight light;

protected:
    void record(const std::string& what) const {
        screenLog().push_back(what + " " + roleName(role_));
    }

private:
    ScreenRole role_;
};

using FakeScreen = Fake<DispatchTarget>;

class FakeMenu : public Fake<FunctionMenuTarget> {
public:
    FakeMenu() : Fake(ScreenRole::FunctionMenu) {}
    void setProtocolText(const QString& text) override { protocol = text.toStdString(); }
    // Panels are kept by the numeric value of MenuPanel in seven slots, and panelText reads back
    // the same slot.
    void setPanelText(MenuPanel panel, const QString& text) override {
        panels[static_cast<size_t>(panel)] = text.toStdString();
    }
    QString panelText(MenuPanel panel) const override {
        return QString::fromStdString(panels[static_cast<size_t>(panel)]);
    }
    void enableFunction(MenuFunction function) override { enabled.push_back(function); }
    void setAdaptationCaption(const QString& caption) override {
        adaptationCaption = caption.toStdString();
    }
    void setInformationLabelShown(bool shown) override { informationShown = shown; }
    // Reports only what the test put in leaving.
    bool isLeaving() const override { return leaving; }

    std::string protocol;
    std::array<std::string, 7> panels;
    std::vector<MenuFunction> enabled;
    std::string adaptationCaption;
    bool informationShown = false;
    bool leaving = false;
};

class FakeStatus : public Fake<StatusTarget> {
public:
    FakeStatus() : Fake(ScreenRole::ConnectionStatus) {}
    // attempts starts at 1, so the first call returns 2, the next 3.
    uint32_t countAttempt() override { return ++attempts; }
    void showAttemptLine(const QString& line) override { lines.push_back(line.toStdString()); }
    void startOpenTimer() override { record("open"); }
    void startCloseTimer() override { record("close"); }

    uint32_t attempts = 1;
    std::vector<std::string> lines;

protected:
    // A close through Qt clears the shown flag as setShown(false) would, then Qt's own handling
    // runs.
    void closeEvent(QCloseEvent* event) override {
        setShown(false);
        QWidget::closeEvent(event);
    }
};

class FakeResume : public Fake<ResumeTarget> {
public:
    FakeResume() : Fake(ScreenRole::Resume) {}
    void startOpenTimer() override { record("open"); }
    uint32_t countAttempt() override { return ++attempts; }
    // Hides the screen after logging "resumed Resume" without closing the widget.
    void markResumedAndClose() override {
        record("resumed");
        setShown(false);
    }
    void breakOff() override {
        record("broken off");
        setShown(false);
    }
    uint32_t attempts = 1;
};

class FakeBlockChoice : public Fake<BlockChoiceTarget> {
public:
    FakeBlockChoice() : Fake(ScreenRole::BlockChoice) {}
    void setChoiceMode(BlockChoiceMode mode) override {
        // Logged as the mode's integer value, e.g. "mode 0 BlockChoice".
        record("mode " + std::to_string(static_cast<int>(mode)));
    }
    void resetBlockNumber() override { record("number 1"); }
};

class FakeIdentificationText : public Fake<IdentificationTextTarget> {
public:
    FakeIdentificationText() : Fake(ScreenRole::AdvancedIdentification) {}
    void prepareForUnit() override { record("unit mode"); }
    void prepareForScanReport(const QStringList&) override { record("report mode"); }
};

// For roles with no interface of their own: a plain FakeScreen that carries the given role.
template <ScreenRole role>
std::unique_ptr<QWidget> fake() {
    return std::make_unique<FakeScreen>(role);
}
// For the typed fakes, whose own constructors choose their role.
template <class Screen>
std::unique_ptr<QWidget> create() {
    return std::make_unique<Screen>();
}

// The main form, the session context and the screens of `order`; events are
// dispatched as the main form's timer would.
class DispatchHarness {
public:
    // messages is built first, so every message box is answered with `answer` from the start.
    explicit DispatchHarness(std::span<const ScreenEntry> order = {},
                             QMessageBox::StandardButton answer = QMessageBox::Ok)
        : messages(answer) {
        screenLog().clear();
        screens.createAll(order);
    }
    // Resets globalSettings so what one test changed does not reach the next.
    ~DispatchHarness() { globalSettings = {}; }

    // The event with the results the record holds, as the session thread posts it.
    void dispatch(uint8_t code) {
        // The session record takes the code first; the results are then copied from that record
        // and go to the dispatcher together with the code.
        context.session().event = code;
        context.dispatcher().dispatch({code, copyAnnouncedResults(code, context.session())});
    }
    template <class Screen>
    Screen& screen(ScreenRole role) const {
        // The role must be in the set; a screen of another type makes the reference dynamic_cast
        // throw std::bad_cast.
        return dynamic_cast<Screen&>(*screens.find(role));
    }
    std::vector<std::string> texts() const {
        // The texts of the message boxes, in the order they were asked.
        std::vector<std::string> all;
        for (const MessageRequest& request : messages.requests)
            all.push_back(request.text.toStdString());
        return all;
    }

    // The members are built in declaration order: the main form gets the finished screen set, and
    // the context gets both.
    MessageRecorder messages;
    ScreenSet screens;
    TForm1 main{screens};
    SessionContext context{main, screens};
};

}  // namespace hd::test
