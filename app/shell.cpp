/*
 * Runs one program run. start loads the configuration, records the display size, chooses the
 * window size and loads its screen library, and gives up with a message when either fails. It then
 * settles the port setting, installs the hint style, and builds the main form, then the session
 * context, then all screens. When the main form closes, recording stops, the session shuts down
 * and the screens are hidden. The destructor takes these down in reverse order.
 */
#include "app/shell.h"

#include <QApplication>
#include <QProxyStyle>

#include "config/config_file.h"
#include "config/config_keys.h"
#include "config/file_locations.h"
#include "config/global_settings.h"
#include "config/window_sizes.h"
#include "dispatch/session_context.h"
#include "screens/kit/block_recorder.h"
#include "shell/main_form.h"
#include "shell/message_box.h"
#include "shell/screen_library.h"

namespace hd {
namespace {

// Hints of the screens appear at once; Qt shows each for ten seconds.
class HintTimingStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // The delay is in milliseconds; other hints keep the base style's values.
        if (hint == SH_ToolTip_WakeUpDelay) return 10;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

enum class StartChoice { DisplayTooSmall, UnsupportedSize, LibraryFailed, Ready };

// The window size of the configuration, and its screen resource library.
StartChoice chooseWindowSize(QSize display, const ConfigFile& config) {
    switch (pickWindowSize(display.width(), display.height(), config, globalSettings)) {
        case WindowSizeChoice::DisplayTooSmall:
            return StartChoice::DisplayTooSmall;
        case WindowSizeChoice::UnsupportedSize:
            return StartChoice::UnsupportedSize;
        case WindowSizeChoice::Chosen:
            break;
    }
    // The library is named by the chosen window width, which pickWindowSize has just set in
    // globalSettings.
    const bool loaded = loadScreenLibrary(windowSizeFor(globalSettings.windowWidth).libraryName);
    return loaded ? StartChoice::Ready : StartChoice::LibraryFailed;
}

}  // namespace

Shell::Shell(ShellOptions options) : options_(std::move(options)) {}

// A run still going ends first; it may still post to the screens.
Shell::~Shell() {
    // The session goes first, while the main form and screens it may still post to still exist.
    // The library is unloaded last.
    session_.reset();
    mainForm_.reset();
    screens_.clear();
    screenLibrary().unload();
}

bool Shell::start() {
    const ConfigFile config = ConfigFile::load(fileLocations().configFileToRead());
    // Recorded before the window size is chosen, so it is set even when start fails.
    globalSettings.displayWidth = options_.displaySize.width();
    globalSettings.displayHeight = options_.displaySize.height();
    switch (chooseWindowSize(options_.displaySize, config)) {
        case StartChoice::DisplayTooSmall:
            showMessage(QStringLiteral("Błąd. Nieprawidłowa rozdzielczość ekranu!"),
                        QStringLiteral("Program nie obsługuje aktualnej rozdzielczości ekranu!"),
                        QMessageBox::Critical);
            return false;
        case StartChoice::UnsupportedSize:
            showMessage(QStringLiteral("Błąd. Nieprawidłowa wielkość okna programu!"),
                        QStringLiteral("Wielkość okna programu została ustawiona na "
                                       "niestandardowe wartości!"),
                        QMessageBox::Critical);
            return false;
        case StartChoice::LibraryFailed:
            // Shell shows no message of its own for a library that fails to load.
            return false;
        case StartChoice::Ready:
            break;
    }
    // A --port value given on the command line takes precedence over the configuration's key,
    // which in turn takes precedence over kDefaultPortSetting.
    globalSettings.portSetting = options_.portOverride.value_or(
        config.value(config::kSectionConnection, config::kKeyPort, kDefaultPortSetting));
    // QApplication takes ownership of the style object.
    QApplication::setStyle(new HintTimingStyle);

    mainForm_ = std::make_unique<TForm1>(screens_);
    // The session is given references to the main form and to screens_, so it must be built after
    // the form and destroyed before both.
    session_ = std::make_unique<SessionContext>(*mainForm_, screens_);
    session_->setTrace(options_.trace);
    // The lambda captures this, so the Shell must outlive the main form; the destructor keeps to
    // that.
    QObject::connect(mainForm_.get(), &TForm1::closing, [this] {
        // A recording under way is offered for saving, not dropped with the screens.
        blockRecorder().stop();
        session_->shutDown();
        screens_.hideAll();
    });
    // All screens are created after the main form and the session, in the order of
    // kScreenCreationOrder.
    screens_.createAll();
    mainForm_->show();
    // Told once, over the window; nothing is written to the file.
    if (config.readFailed())
        showMessage(kMessageCaption, QString::fromStdString(config.readFailure()),
                    QMessageBox::Warning);
    // On false the caller returns without entering the event loop.
    return true;
}

}  // namespace hd
