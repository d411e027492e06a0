// harmodyne: the diagnostic program.

#include <QApplication>
#include <QCommandLineParser>
#include <QLibraryInfo>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <cstdio>
#include <exception>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "app/program_trace.h"
#include "app/shell.h"
#include "config/file_locations.h"
#include "link/port/port_setting.h"
#include "ports/port_factory.h"
#include "shell/main_form.h"
#include "shell/message_box.h"

namespace {

// The resident memory of this process in kB, from /proc.
long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string field;
    while (status >> field) {
        if (field == "VmRSS:") {
            long kilobytes = 0;
            status >> kilobytes;
            return kilobytes;
        }
    }
    return -1;
}

// For the start-up benchmark: once the main screen has been painted, prints
// the resident memory and ends the program.
class FirstPaintReport : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Queued behind the painting of the children and the flush to the window.
            QTimer::singleShot(0, [] {
                std::printf("first-paint rss-kb=%ld\n", residentKilobytes());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("harmodyne"));

    // Qt's own texts (the command line parser's, the standard buttons') in Polish.
    QTranslator standardButtons;
    if (standardButtons.load(QStringLiteral("qtbase_pl"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&standardButtons);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Diagnostyka warsztatowa samochodów grupy VW."));
    // Qt's own help option has an English description that its translations leave.
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Wyświetl ten opis opcji i zakończ."));
    parser.addOption(helpOption);
    const QCommandLineOption portOption(
        QStringLiteral("port"),
        QStringLiteral("Interfejs w tym uruchomieniu: usb, usb:OPIS, tty:URZĄDZENIE, "
                       "rfc2217://HOST:PORT, demo lub demo:PLIK."),
        QStringLiteral("PORT"));
    const QCommandLineOption firstPaintOption(
        QStringLiteral("exit-after-first-paint"),
        QStringLiteral("Wypisz zajętą pamięć po narysowaniu ekranu głównego i zakończ."));
    const QCommandLineOption traceOption(
        QStringLiteral("trace"),
        QStringLiteral("Zapisz do PLIKU ślad protokołu do zgłoszenia błędu: każdy bajt w obu "
                       "kierunkach, każdą zmianę DTR i każde czyszczenie bufora z czasem."),
        QStringLiteral("PLIK"));
    parser.addOption(portOption);
    parser.addOption(traceOption);
    parser.addOption(firstPaintOption);
    parser.process(application);
    if (parser.isSet(helpOption)) parser.showHelp(0);

    std::optional<std::string> port;
    if (parser.isSet(portOption)) {
        port = parser.value(portOption).toStdString();
        if (!hd::parsePortSetting(*port)) {
            std::fprintf(stderr, "harmodyne: %s\n", hd::unknownPortSettingMessage(*port).c_str());
            return 2;
        }
    }

    std::unique_ptr<hd::ByteTrace> trace;
    if (parser.isSet(traceOption))
        trace = hd::openProgramTrace(parser.value(traceOption).toStdString());

    hd::setFileLocations(hd::FileLocations::forRunningProgram());
    hd::fileLocations().createWritableFolders();

    const QScreen* display = QGuiApplication::primaryScreen();
    hd::Shell shell({display ? display->size() : QSize(), port, trace.get()});
    if (!shell.start()) return 0;
    FirstPaintReport firstPaintReport;
    // The background covers the whole screen, so its paint starts the first frame.
    if (parser.isSet(firstPaintOption))
        shell.mainForm()->Tlo->installEventFilter(&firstPaintReport);
    try {
        return QApplication::exec();
    } catch (const std::exception& error) {
        hd::showMessage(hd::kMessageCaption, QString::fromUtf8(error.what()),
                        QMessageBox::Critical);
        return 1;
    }
}
