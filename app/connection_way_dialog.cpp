/*
 * Offers the connection ways of the kConnectionWays table as radio items in table order, so a
 * radio index is also a table index. FormShow sizes the frame and controls to the window and
 * preselects globalSettings.connectionMethod. On "Ok" the chosen way is applied to globalSettings,
 * then written into the configuration file and saved. A failed save is reported, but the choice
 * still holds for the rest of the run.
 */
#include "app/connection_way_dialog.h"

#include "config/config_file.h"
#include "config/config_keys.h"
#include "config/file_locations.h"
#include "config/global_settings.h"
#include "shell/message_box.h"

namespace hd {
namespace {

constexpr DialogDesign kDesign{
    {275, 190}, {0, 10, 275, 22, 12}, {30, 152, 100, 28, 10}, {145, 152, 100, 28, 10}};
constexpr ControlPlacement kQuestion{14, 38, 247, 34, 9};
constexpr ControlPlacement kWays{14, 76, 247, 70, 9};

// One name per table entry, in table order. The conversion is given the length, so a name needs no
// terminating zero.
QStringList wayNames() {
    QStringList names;
    for (const ConnectionWay& way : kConnectionWays)
        names << QString::fromUtf8(way.name.data(), static_cast<qsizetype>(way.name.size()));
    return names;
}

}  // namespace

TForm_SposobPolacz::TForm_SposobPolacz()
    : SettingsDialog(QStringLiteral("Form_SposobPolacz"), QStringLiteral("Sposób połączenia"),
                     QStringLiteral("Sposób połączenia")),
      Label2(makeDialogLabel(
          QStringLiteral("Label2"),
          QStringLiteral("Wybierz jakim protokołem program ma się  łączyć ze sterownikiem"), this,
          false, Qt::AlignCenter)),
      RG_POLACZENIE(new RadioGroupBox(QStringLiteral("RG_POLACZENIE"), this)) {
    Label2->setWordWrap(true);
    RG_POLACZENIE->setItems(wayNames());
}

void TForm_SposobPolacz::FormShow() {
    layoutFrame(kDesign);
    placeScaled(*Label2, kQuestion);
    placeScaled(*RG_POLACZENIE, kWays);
    // An out-of-range connectionMethod leaves the selection as it was, because setItemIndex
    // ignores such indexes.
    RG_POLACZENIE->setItemIndex(globalSettings.connectionMethod);
}

void TForm_SposobPolacz::B_OKClick() {
    const int item = RG_POLACZENIE->itemIndex();
    // itemIndex is -1 when nothing is selected; then nothing is applied or saved and the dialog
    // only closes.
    if (item >= 0) {
        const ConnectionWay& way = kConnectionWays[static_cast<size_t>(item)];
        applyConnectionWay(way.name, globalSettings);
        // The file is loaded from the reading location and saved to the writing one, so the file's
        // other keys are carried over and only the connection way changes.
        ConfigFile config = ConfigFile::load(fileLocations().configFileToRead());
        config.setValue(config::kSectionConnection, config::kKeyConnectionWay, way.name);
        const std::filesystem::path& file = fileLocations().configFile();
        if (!config.save(file))
            showMessage(kMessageCaption,
                        QStringLiteral("Nie udało się zapisać sposobu połączenia w pliku "
                                       "konfiguracji. Wybór obowiązuje do końca pracy "
                                       "programu.\n\n") +
                            QString::fromStdString(config.saveFailure(file)),
                        QMessageBox::Critical);
    }
    close();
}

}  // namespace hd
