// The order in which the screens are created at start; the main screen comes
// first, before all of these. A screen is added here when it is built.

#include "app/connection_way_dialog.h"
#include "app/options_menu.h"
#include "app/resume_screen.h"
#include "app/status_screen.h"
#include "app/window_size_dialog.h"
#include "help/help_screen.h"
#include "report/header_lines_dialog.h"
#include "report/printout.h"
#include "report/vehicle_data_dialog.h"
#include "scan/scan_screen.h"
#include "screens/adaptation_screen.h"
#include "screens/block0_screen.h"
#include "screens/block_choice_dialog.h"
#include "screens/coding_assistant.h"
#include "screens/coding_kwp2000_screen.h"
#include "screens/coding_screen.h"
#include "screens/fault_codes_screen.h"
#include "screens/function_menu.h"
#include "screens/identification_text_screen.h"
#include "screens/login_code_dialog.h"
#include "screens/login_screen.h"
#include "screens/measuring_blocks_screen.h"
#include "screens/output_tests_kwp2000_screen.h"
#include "screens/output_tests_screen.h"
#include "screens/readiness_screen.h"
#include "screens/selection_screen.h"
#include "screens/single_reading_screen.h"
#include "screens/slow_codes_choice_screen.h"
#include "screens/slow_codes_screen.h"
#include "shell/screen_set.h"

namespace hd {
namespace {

// Each factory has the same signature whatever screen type it builds, so every entry of the table
// can hold one. The type must derive from QWidget and be default-constructible.
template <class Screen>
std::unique_ptr<QWidget> create() {
    // The screen is built only when the factory is called. Screens later in the table do not exist
    // yet while earlier ones are constructed, so a constructor must not look up later screens. For
    // example, the options menu (entry 21) checks the printout (entry 26) only when it is shown.
    return std::make_unique<Screen>();
}

}  // namespace

// Pairs each screen role with the factory of its screen. The array size must equal the number of
// entries. One entry too many does not compile, while one too few compiles and leaves a trailing
// entry value-initialized, with no factory. With 30 entries listed, adding a screen means raising
// the size as well.
const std::array<ScreenEntry, 30> kScreenCreationOrder{{
    {ScreenRole::SlowCodeChoice, create<TForm_SlowOpcje>},
    {ScreenRole::ControlUnitSelection, create<TForm_Fast>},
    {ScreenRole::FunctionMenu, create<TForm_Polacz>},
    {ScreenRole::ConnectionStatus, create<TForm_Status>},
    {ScreenRole::FaultCodes, create<TForm_Kody>},
    {ScreenRole::MeasuringBlocks4, create<TForm_Parametry4>},
    {ScreenRole::BlockChoice, create<TForm_WyborBloku>},
    {ScreenRole::MeasuringBlocks10, create<TForm_Parametry10>},
    {ScreenRole::Readiness, create<TForm_KodGotowosci>},
    {ScreenRole::OutputTests, create<TForm_TestElementow>},
    {ScreenRole::CodingKw1281, create<TForm_Kodowanie>},
    {ScreenRole::Login, create<TForm_Logowanie>},
    {ScreenRole::Adaptation, create<TForm_Adaptacje>},
    {ScreenRole::SingleReading, create<TForm_PojOdczyt>},
    {ScreenRole::LoginSevenDigits, create<TForm_Logowanie7>},
    {ScreenRole::AdvancedIdentification, create<TForm_ZaawansowanaId>},
    {ScreenRole::OutputTestsKwp2000, create<TForm_TestyElementow2>},
    {ScreenRole::CodingKwp2000, create<TForm_Kodowanie2>},
    {ScreenRole::CodingAssistant, create<TForm_Pomocnik>},
    {ScreenRole::VehicleScan, create<TForm_Autodetekcja>},
    {ScreenRole::OptionsMenu, create<TForm_Opcje>},
    {ScreenRole::HeaderLines, create<TForm_KonfigWydruk>},
    {ScreenRole::ConnectionWay, create<TForm_SposobPolacz>},
    {ScreenRole::WindowSize, create<TForm_WielkoscOkna>},
    {ScreenRole::VehicleData, create<TForm_KonfigWydruk2>},
    {ScreenRole::Printout, create<TForm_Wydruk>},
    {ScreenRole::SlowCodes, create<TForm_Slow>},
    {ScreenRole::Resume, create<TForm_Wznawianie>},
    {ScreenRole::VehicleScan2, create<TForm_Autodetekcja2>},
    {ScreenRole::Help, create<TForm_Pomoc>},
}};

}  // namespace hd
