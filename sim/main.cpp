// harmodyne-sim: the simulated interface and vehicle served as a network serial
// port (RFC 2217) on loopback, for the program's --port rfc2217://... and for
// other tools.

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "link/port/clock.h"
#include "sim/fault_options.h"
#include "sim/rfc2217_server.h"
#include "sim/sim_port_backend.h"

namespace {

// Set by the signal handler and read by the server's serve loop, which is the only thing that ends
// a run without --once.
std::atomic<bool> stopRequested{false};

// The handler only stores the flag; the server notices it in serve().
void onSignal(int) {
    stopRequested = true;
}

// The demo vehicle's interface; with faults injected from the command line, a
// fresh one built from the changed profile.
std::shared_ptr<hd::sim::SimInterface> openInterface(const std::string& profile,
                                                     const std::vector<std::string>& injections,
                                                     std::string& error) {
    // Without injections the demo interface comes back as it is. Otherwise the profile text is
    // read, changed by the injections and parsed again, and an empty profile stands for the demo
    // profile's path.
    if (injections.empty()) return hd::sim::demoInterface(profile, error);
    const std::string path = profile.empty() ? hd::sim::defaultDemoProfilePath() : profile;
    const auto text = hd::sim::readVehicleProfileText(path);
    if (!text) {
        error = "cannot open the vehicle profile " + path;
        return nullptr;
    }
    // On failure withInjectedFaults leaves its own message in `error`, so nothing is added here.
    const auto changed = hd::sim::withInjectedFaults(*text, injections, error);
    if (!changed) return nullptr;
    auto result = hd::sim::parseVehicleProfile(*changed);
    if (!result.vehicle) {
        error = path + ": " + result.error;
        return nullptr;
    }
    return std::make_shared<hd::sim::SimInterface>(std::move(result.vehicle));
}

// Every rejected argument ends here, and exit status 2 separates usage errors from the 1 used for
// runtime failures.
int usage() {
    std::cerr
        << "usage: harmodyne-sim [--port N] [--profile FILE] [--trace FILE] [--time-scale F] "
           "[--inject UNIT:KEY[=VALUE]]... [--once]\n"
           "  --port N        TCP port on 127.0.0.1 (default: a free port, printed)\n"
           "  --profile FILE  vehicle profile (default: the demo vehicle)\n"
           "  --trace FILE    write a timestamped trace of every byte, DTR change and purge\n"
           "  --time-scale F  run protocol time F times faster than real time\n"
           "  --inject UNIT:KEY[=VALUE]\n"
           "                  inject a fault into KW1281 unit UNIT (two hex digits) or into\n"
           "                  the \"interface\", as the profile's inject keys do (sim/PROFILE.md)\n"
           "  --once          exit when the first client disconnects\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned long port = 0;
    std::string profile;
    std::string tracePath;
    double scale = 1.0;
    bool once = false;
    std::vector<std::string> injections;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The value-taking options consume argv[i + 1] only when it exists. For example, "--port"
        // given last falls through to usage() instead of reading past argv.
        const bool hasValue = i + 1 < argc;
        // std::stoul and std::stod throw on text such as "--port abc" or on out-of-range numbers,
        // and the catch turns that into usage().
        try {
            if (arg == "--port" && hasValue)
                port = std::stoul(argv[++i]);
            else if (arg == "--profile" && hasValue)
                profile = argv[++i];
            else if (arg == "--trace" && hasValue)
                tracePath = argv[++i];
            else if (arg == "--time-scale" && hasValue)
                scale = std::stod(argv[++i]);
            else if (arg == "--inject" && hasValue)
                injections.push_back(argv[++i]);
            else if (arg == "--once")
                once = true;
            else
                return usage();
        } catch (const std::exception&) {
            return usage();
        }
    }
    // The range check comes before the narrowing cast to uint16_t below. Writing !(scale > 0) also
    // rejects NaN, because NaN > 0 is false. Port 0 is passed on, and the port actually bound is
    // printed from server.port().
    if (port > 65535 || !(scale > 0)) return usage();
    // The time scale is set before the interface and server exist, so all protocol timing runs at
    // the scaled rate.
    hd::clock::setScale(scale);

    std::string error;
    auto interface = openInterface(profile, injections, error);
    if (!interface) {
        std::cerr << "harmodyne-sim: " << error << '\n';
        return 1;
    }
    // With no --trace the server gets a null trace pointer. Because `trace` is declared before
    // `server`, it is destroyed after the server that writes to it.
    std::unique_ptr<hd::ByteTrace> trace;
    if (!tracePath.empty()) {
        trace = hd::ByteTrace::toFile(tracePath);
        if (!trace) {
            std::cerr << "harmodyne-sim: cannot write the trace " << tracePath << '\n';
            return 1;
        }
    }
    hd::sim::Rfc2217Server server(*interface, trace.get());
    if (!server.listen(static_cast<uint16_t>(port))) {
        std::cerr << "harmodyne-sim: cannot listen on port " << port << '\n';
        return 1;
    }
    // Handlers are installed only once listening has succeeded.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::cout << "harmodyne-sim: " << interface->vehicle().name
              << " on rfc2217://127.0.0.1:" << server.port() << std::endl;
    // serve() returns when stopRequested is set or, with --once, when the first client
    // disconnects, and the program then exits with 0.
    server.serve(stopRequested, once);
    return 0;
}
