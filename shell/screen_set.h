#pragma once
// The program's screens, created once at start in a fixed order after the
// main screen, and found again by their role.

#include <QWidget>
#include <array>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace hd {

enum class ScreenRole {
    SlowCodeChoice,
    ControlUnitSelection,
    FunctionMenu,
    ConnectionStatus,
    FaultCodes,
    MeasuringBlocks4,
    BlockChoice,
    MeasuringBlocks10,
    Readiness,
    OutputTests,
    CodingKw1281,
    Login,
    Adaptation,
    SingleReading,
    LoginSevenDigits,
    AdvancedIdentification,
    OutputTestsKwp2000,
    CodingKwp2000,
    CodingAssistant,
    VehicleScan,
    OptionsMenu,
    HeaderLines,
    ConnectionWay,
    WindowSize,
    VehicleData,
    Printout,
    SlowCodes,
    Resume,
    VehicleScan2,
    Help,
};

using ScreenFactory = std::unique_ptr<QWidget> (*)();

struct ScreenEntry {
    ScreenRole role;
    ScreenFactory create;  // nullptr while the screen is not built yet
};

// The creation order (screen_creation_order.cpp).
extern const std::array<ScreenEntry, 30> kScreenCreationOrder;

class ScreenSet {
public:
    ScreenSet() = default;
    ~ScreenSet();
    ScreenSet(const ScreenSet&) = delete;
    ScreenSet& operator=(const ScreenSet&) = delete;

    // Creates every screen of `order` that exists, in that order. Sets
    // printingAvailable by whether the printout screen could be created.
    void createAll(std::span<const ScreenEntry> order = kScreenCreationOrder);
    void clear();
    // Hides every screen without asking it: the program is ending.
    void hideAll() const;

    // nullptr for a screen that does not exist.
    QWidget* find(ScreenRole role) const;
    // Both do nothing for a screen that does not exist.
    void show(ScreenRole role) const;
    void showModal(ScreenRole role) const;

private:
    std::vector<std::pair<ScreenRole, std::unique_ptr<QWidget>>> screens_;
};

}  // namespace hd
