// bench-help: the help screen over an index of 10,000 rows made for it, with
// the shipped content files and pictures: the time of one filter step (the
// make, narrowing the other five lists) and of showing
// the longest shipped entry (read, drawn on its two pictures, and the area in
// view painted). The first, median and longest of 50 runs each; exits with 1
// when a median is over 50 ms. Offscreen unless QT_QPA_PLATFORM names another
// platform.

#include <stdlib.h>

#include <QApplication>
#include <QComboBox>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "config/file_locations.h"
#include "config/global_settings.h"
#include "dispatch/session_context.h"
#include "help/help_area.h"
#include "help/help_screen.h"
#include "shell/main_form.h"
#include "shell/message_box.h"
#include "shell/screen_set.h"
#include "tools/datatool/help_source.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kRuns = 50;
constexpr double kLimitMs = 50;

// 4 makes x 25 models x 5 years x 4 units x 5 topics = 10,000 rows, two
// engines for each model; the Passat B5 1.8T entries of the shipped content.
std::vector<hd::datatool::HelpIndexRow> generatedRows() {
    const char* makes[] = {"Audi", "Seat", "Skoda", "Volkswagen"};
    const char* units[] = {"Silnik", "Immobilizer", "Zestaw wskaźników", "ABS"};
    const char* topics[] = {"Odczyt i kasowanie kodów usterek", "Nastawy podstawowe przepustnicy",
                            "Adaptacja po wymianie części", "Kasowanie inspekcji serwisowej",
                            "Gniazdo diagnostyczne i schematy połączeń"};
    std::vector<hd::datatool::HelpIndexRow> rows;
    for (const char* make : makes)
        for (int model = 0; model < 25; ++model)
            for (int year = 0; year < 5; ++year)
                for (const char* unit : units)
                    for (const char* topic : topics) {
                        const bool passat = std::string_view(make) == "Volkswagen" && model == 0;
                        rows.push_back({make,
                                        passat ? "Passat B5" : "Model " + std::to_string(model),
                                        std::to_string(1996 + year), unit,
                                        passat || year % 2 ? "1.8T" : "1.9 TDI", topic});
                    }
    return rows;
}

struct Figures {
    double first;
    double median;
    double longest;
};

// `prepare` before each run is not timed.
Figures time(const std::function<void()>& prepare, const std::function<void()>& run) {
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        prepare();
        const auto start = Clock::now();
        run();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    const double first = ms.front();
    std::ranges::sort(ms);
    return {first, ms[ms.size() / 2], ms.back()};
}

void choose(QComboBox& box, const QString& value) {
    box.setCurrentIndex(box.findText(value));
    emit box.activated(box.currentIndex());
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const fs::path bin = fs::path(argv[0]).parent_path();
    const fs::path folder = fs::temp_directory_path() / ("bench-help-" + std::to_string(getpid()));
    fs::create_directories(folder);
    for (const char* name : {"VW.sys", "Rysunki"})
        fs::create_symlink(fs::absolute(bin / name), folder / name);
    const std::vector<hd::datatool::HelpIndexRow> rows = generatedRows();
    if (const std::string error = hd::datatool::writeHelpIndex(folder / "Help.db", rows);
        !error.empty()) {
        std::fprintf(stderr, "Help.db: %s\n", error.c_str());
        return 2;
    }
    hd::setFileLocations(hd::FileLocations(folder / "harmodyne", true, {folder, folder}));
    hd::globalSettings.windowWidth = 1280;
    hd::globalSettings.windowHeight = 1024;

    int status = 0;
    {
        const hd::MessageHandlerOverride quiet(
            [](const hd::MessageRequest&) { return QMessageBox::Ok; });
        hd::ScreenSet screens;
        hd::TForm1 main(screens);
        hd::SessionContext context(main, screens);
        hd::TForm_Pomoc help;
        help.show();
        app.processEvents();

        // The make narrows the other five lists, each from the 10,000 rows.
        const Figures step = time([&] { help.B_RESET->click(); },
                                  [&] { choose(*help.MarkaBox, QStringLiteral("Volkswagen")); });
        help.B_RESET->click();
        for (auto [box, value] : {std::pair{help.MarkaBox, "Volkswagen"},
                                  {help.ModelBox, "Passat B5"},
                                  {help.SilnikBox, "1.8T"},
                                  {help.RocznikBox, "1999"},
                                  {help.SterBox, "Silnik"},
                                  {help.TematBox, "Gniazdo diagnostyczne i schematy połączeń"}})
            choose(*box, QString::fromUtf8(value));
        // "Pokaż pomoc" stays enabled and shows the same entry again.
        const Figures show = time([] {},
                                  [&] {
                                      help.B_POKAZ->click();
                                      help.ScrollBox->viewport()->grab();
                                  });
        const int pages = help.ScrollBox->pages[1]->isVisibleTo(help.ScrollBox) ? 2 : 1;
        std::printf("index: %zu rows\n", rows.size());
        std::printf("filter step (the make): first %.2f ms, median %.2f ms, longest %.2f ms\n",
                    step.first, step.median, step.longest);
        std::printf(
            "longest entry (%d pictures, %d px) read, drawn and painted in view: first %.2f "
            "ms (its pictures read from their files), median %.2f ms, longest %.2f ms\n",
            pages, help.ScrollBox->pages[0]->height() + help.ScrollBox->pages[1]->height(),
            show.first, show.median, show.longest);
        if (pages != 2 || step.median > kLimitMs || show.median > kLimitMs) status = 1;
        help.B_WYJDZ->click();
    }
    fs::remove_all(folder);
    return status;
}
