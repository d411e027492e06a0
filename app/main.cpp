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
#include "link/port_setting.h"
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

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Workshop diagnostics for cars of the VW group."));
    parser.addHelpOption();
    const QCommandLineOption portOption(
        QStringLiteral("port"),
        QStringLiteral("The interface for this run: usb, usb:DESCRIPTION, tty:DEVICE, "
                       "rfc2217://HOST:PORT, demo or demo:FILE."),
        QStringLiteral("SPEC"));
    const QCommandLineOption firstPaintOption(
        QStringLiteral("exit-after-first-paint"),
        QStringLiteral("Print the resident memory once the main screen is painted, then exit."));
    const QCommandLineOption traceOption(
        QStringLiteral("trace"),
        QStringLiteral("Write every byte, DTR change and purge of the interface with its time "
                       "into FILE, for a bug report."),
        QStringLiteral("FILE"));
    parser.addOption(portOption);
    parser.addOption(traceOption);
    parser.addOption(firstPaintOption);
    parser.process(application);

    std::optional<std::string> port;
    if (parser.isSet(portOption)) {
        port = parser.value(portOption).toStdString();
        if (!hd::parsePortSetting(*port)) {
            std::fprintf(stderr, "harmodyne: unknown port setting \"%s\"\n", port->c_str());
            return 2;
        }
    }

    QTranslator standardButtons;
    if (standardButtons.load(QStringLiteral("qtbase_pl"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&standardButtons);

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
