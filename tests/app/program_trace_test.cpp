// The program's command line: a --trace that cannot be created or written is
// shown once in a message, and the run goes on without it; a wrong --port is
// refused in Polish.

#include "app/program_trace.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/message_recorder.h"
#include "support/ui_wait.h"

namespace hd {
namespace {

// Opening a trace in a folder that does not exist must give no trace object and exactly one
// message, which names the path and the reason and says the run goes on without tracing.
TEST(ProgramTrace, ATraceThatCannotBeCreatedIsShownAndLeftOut) {
    test::MessageRecorder messages;
    EXPECT_EQ(openProgramTrace("/nonexistent/folder/x.trace"), nullptr);
    ASSERT_EQ(messages.requests.size(), 1u);
    EXPECT_EQ(messages.requests[0].text.toStdString(),
              "Nie można zapisać śladu transmisji:\n/nonexistent/folder/x.trace\n"
              "(folder nie istnieje)\nProgram działa dalej bez zapisu śladu.");
}

TEST(ProgramTrace, AFailedWriteIsShownOnceFromTheMessageLoop) {
    test::MessageRecorder messages;
    // /dev/full opens like a file but every write to it fails for lack of space, so the open
    // succeeds without a message and the failure only shows on writing.
    const auto trace = openProgramTrace("/dev/full");
    ASSERT_NE(trace, nullptr);
    EXPECT_TRUE(messages.requests.empty());

    const std::array<uint8_t, 2> bytes{0x55, 0x01};
    // Three rounds of write, flush and event processing give the failure three chances to be
    // reported, yet only one message may result.
    for (int write = 0; write < 3; ++write) {
        trace->bytes(TraceDirection::FromInterface, bytes);
        trace->flush();
        QCoreApplication::processEvents();
    }
    // The message arrives through the event loop, so it is waited for, and then one more round of
    // events lets any duplicate arrive before the count is checked.
    ASSERT_TRUE(test::waitUntil([&] { return !messages.requests.empty(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.requests.size(), 1u);
    EXPECT_NE(
        messages.requests[0].text.indexOf(QStringLiteral("/dev/full\n(brak miejsca na dysku)")), -1)
        << messages.requests[0].text.toStdString();
}

// What the program prints about its command line is Polish.
TEST(ProgramCommandLine, UnknownPortSettingAndHelpAreInPolish) {
    const struct {
        std::vector<std::string> args;
        int status;
        const char* text;
    } cases[] = {
        {{"--port", "xyz"},
         2,
         "harmodyne: Nieznane ustawienie portu: xyz (usb, usb:OPIS, tty:URZĄDZENIE, "
         "rfc2217://HOST:PORT, demo, demo:PLIK)\n"},
        {{"--help"}, 0, "-h, --help                Wyświetl ten opis opcji i zakończ."},
    };
    for (const auto& c : cases) {
        // The program path comes first as argv[0], then the case's arguments, for example program
        // --port xyz.
        std::vector<std::string> argv{HARMODYNE_PROGRAM_PATH};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        test::ChildProcess program(argv, test::ChildProcess::Capture::OutputAndErrors);
        const std::string output = program.readRest();
        // A bad port ends the program with status 2, and --help ends it with status 0.
        EXPECT_EQ(program.wait(), c.status) << c.args[0];
        EXPECT_NE(output.find(c.text), std::string::npos) << output;
        // None of these English phrases may appear, so no untranslated text is left in either
        // output.
        for (const char* english : {"unknown", "Displays", "Write every", "The interface"})
            EXPECT_EQ(output.find(english), std::string::npos) << output;
    }
}

}  // namespace
}  // namespace hd
