// The order in which the screens are created at start; the main screen comes
// first, before all of these. A screen is added here when it is built.

#include "app/screen_set.h"

namespace hd {

const std::array<ScreenEntry, 30> kScreenCreationOrder{{
    {ScreenRole::SlowCodeChoice, nullptr},     {ScreenRole::ControlUnitSelection, nullptr},
    {ScreenRole::FunctionMenu, nullptr},       {ScreenRole::ConnectionStatus, nullptr},
    {ScreenRole::FaultCodes, nullptr},         {ScreenRole::MeasuringBlocks4, nullptr},
    {ScreenRole::BlockChoice, nullptr},        {ScreenRole::MeasuringBlocks10, nullptr},
    {ScreenRole::Readiness, nullptr},          {ScreenRole::OutputTests, nullptr},
    {ScreenRole::CodingKw1281, nullptr},       {ScreenRole::Login, nullptr},
    {ScreenRole::Adaptation, nullptr},         {ScreenRole::SingleReading, nullptr},
    {ScreenRole::LoginSevenDigits, nullptr},   {ScreenRole::AdvancedIdentification, nullptr},
    {ScreenRole::OutputTestsKwp2000, nullptr}, {ScreenRole::CodingKwp2000, nullptr},
    {ScreenRole::CodingAssistant, nullptr},    {ScreenRole::VehicleScan, nullptr},
    {ScreenRole::OptionsMenu, nullptr},        {ScreenRole::HeaderLines, nullptr},
    {ScreenRole::ConnectionWay, nullptr},      {ScreenRole::WindowSize, nullptr},
    {ScreenRole::VehicleData, nullptr},        {ScreenRole::Printout, nullptr},
    {ScreenRole::SlowCodes, nullptr},          {ScreenRole::Resume, nullptr},
    {ScreenRole::VehicleScan2, nullptr},       {ScreenRole::Help, nullptr},
}};

}  // namespace hd
