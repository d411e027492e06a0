// harmodyne-smoke: reads the blink codes of a vehicle through an interface,
// printing every event: a quick check that a port, the interface framing and
// the simulator work together.
//   harmodyne-smoke [--port SETTING] [--time-scale F]

#include <iostream>
#include <string>

#include "link/port_factory.h"
#include "link/slow_codes.h"

namespace {

class PrintingSink final : public hd::EventSink {
public:
    void postEvent(uint8_t code) override {
        std::cout << "  event " << int(code) << " " << hd::sessionEventName(code) << '\n';
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::string setting = "demo";
    double scale = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--port")
            setting = argv[i + 1];
        else if (option == "--time-scale")
            scale = std::stod(argv[i + 1]);
    }
    hd::clock::setScale(scale);
    hd::LinkPort port;
    std::string error;
    if (!hd::openLinkPort(port, setting, &error)) {
        std::cerr << "harmodyne-smoke: " << error << '\n';
        return 1;
    }
    hd::DiagSession session;
    PrintingSink sink;
    std::cout << "line set-up on " << setting << '\n';
    session.request = hd::SlowReadStart;
    hd::runSlowCodeRequest(port, session, sink);
    for (int reading = 0; reading < 20; ++reading) {
        session.slowDigitCount = 0;
        session.request = hd::SlowReadCodes;
        hd::runSlowCodeRequest(port, session, sink);
        std::string code;
        for (int i = 0; i < session.slowDigitCount; ++i)
            code += std::to_string(session.slowDigits[i]);
        if (code.size() != 4) {
            std::cerr << "harmodyne-smoke: the reading ended without a code\n";
            return 1;
        }
        std::cout << "blink code " << code << '\n';
        if (code == "0000") return 0;
    }
    return 1;
}
