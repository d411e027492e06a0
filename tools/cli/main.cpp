// harmodyne-cli: the program's diagnostic functions from the command line, for
// scripts, workshop logs and end-to-end tests. It drives the same session
// thread as the screens, through the same requests and events.

#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "data/program_folders.h"
#include "link/port/clock.h"
#include "link/port/trace.h"
#include "recording/recording_file.h"
#include "tools/cli/command_context.h"
#include "tools/cli/run_settings.h"

namespace {

std::string traceFailureText(const std::string& path, int error) {
    return "Nie można zapisać śladu transmisji: " + path + " (" + hd::fileErrorReason(error) + ")";
}

int run(const std::vector<std::string>& args) {
    using namespace hd::cli;
    const CommandLine line = parseCommandLine(args);
    if (line.help) {
        std::cout << usageText();
        return ExitDone;
    }
    const RunSettings settings = resolveRunSettings(line, loadProgramConfiguration());
    if (line.timeScale) hd::clock::setScale(*line.timeScale);
    if (line.simulatedTime) hd::clock::useSimulatedTime(true);

    std::unique_ptr<hd::ByteTrace> trace;
    if (line.tracePath) {
        int openError = 0;
        trace = hd::ByteTrace::toFile(*line.tracePath, &openError);
        if (!trace)
            throw CommandFailure(ExitCannotWrite, traceFailureText(*line.tracePath, openError));
        trace->receiveDroppedFailures();
        // Told as it happens: a command that logs values may run for hours.
        trace->onFailure([path = *line.tracePath](int error) {
            std::cerr << traceFailureText(path, error) + "\n" << std::flush;
        });
    }

    Output out(line.json);
    // Attempt lines are for a person watching; a script reads the document.
    SessionDriver driver(settings, [&out](const std::string& text) {
        if (!out.json()) std::cerr << text << std::endl;
    });
    driver.setTrace(trace.get());
    CommandContext context{line, driver, out, hd::runningProgramFolders().readOnly};
    const ExitStatus status = runCommand(context);
    out.finish();
    // A command that failed on its own keeps its status.
    if (trace) trace->flush();
    return status == ExitDone && trace && trace->failure() ? ExitCannotWrite : status;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace hd::cli;
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const CommandFailure& failure) {
        std::cerr << failure.what() << '\n';
        if (failure.status() == ExitUsage) std::cerr << "Użycie: harmodyne-cli --help\n";
        return failure.status();
    } catch (const std::exception& error) {
        std::cerr << "Błąd: " << error.what() << '\n';
        return ExitNoAnswer;
    }
}
