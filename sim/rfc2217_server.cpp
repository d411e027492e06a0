/*
 * Bridges one loopback TCP client at a time to the simulated interface as an RFC 2217 serial port.
 * A forwarding thread copies what the interface emits to the client, escaped for the telnet
 * stream. The calling thread decodes what the client sends into plain data, option negotiation and
 * COM-port commands. Both threads write through sendToClient, whose mutex keeps their writes from
 * interleaving on the socket.
 */
#include "sim/rfc2217_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <bitset>
#include <thread>

#include "link/port/fd_io.h"
#include "link/port/rfc2217.h"

namespace hd::sim {
namespace {

using namespace rfc2217;

// Every wait is bounded by this, so the stop and connected flags are rechecked about five times a
// second.
constexpr auto kStopCheck = std::chrono::milliseconds(200);

// Options the server agrees to; any other option a client asks for or offers gets WONT or DONT.
bool serverSpeaks(uint8_t option) {
    return option == telnet::BINARY || option == telnet::SGA || option == telnet::COM_PORT_OPTION;
}

}  // namespace

Rfc2217Server::~Rfc2217Server() {
    if (listener_ >= 0) ::close(listener_);
}

bool Rfc2217Server::listen(uint16_t port) {
    // If a later step fails, the socket stays in listener_ and the destructor closes it.
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) return false;
    int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof address;
    // getsockname reads back the bound address, so with port 0 port_ holds the port the system
    // chose.
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 1) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    port_ = ntohs(address.sin_port);
    return true;
}

void Rfc2217Server::serve(const std::atomic<bool>& stop, bool once) {
    while (!stop) {
        // A timeout or a failed accept only loops back to recheck stop.
        if (!waitForFd(listener_, POLLIN, std::chrono::steady_clock::now() + kStopCheck)) continue;
        const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        int on = 1;
        // Turns off send coalescing so short answers leave at once.
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (trace_) trace_->note("client connected");
        serveClient(client, stop);
        if (trace_) trace_->note("client left");
        ::close(client);
        if (once) return;
    }
}

void Rfc2217Server::sendToClient(int client, const std::vector<uint8_t>& bytes) {
    // The forwarding thread and the reading loop share this socket; each write is given two
    // seconds to finish.
    std::lock_guard lock(sendMutex_);
    writeAllFd(client, bytes.data(), bytes.size(),
               std::chrono::steady_clock::now() + std::chrono::seconds(2));
}

void Rfc2217Server::serveClient(int client, const std::atomic<bool>& stop) {
    std::atomic<bool> connected{true};
    // Bytes of the interface go to the client as they appear.
    std::thread forward([&] {
        std::array<uint8_t, 256> buffer;
        while (connected && !stop) {
            const size_t n =
                interface_.hostRead(buffer, std::chrono::steady_clock::now() + kStopCheck);
            // Nothing arrived before the deadline; loop to recheck the flags.
            if (n == 0) continue;
            const std::span<const uint8_t> data(buffer.data(), n);
            if (trace_) trace_->bytes(TraceDirection::FromInterface, data);
            std::vector<uint8_t> out;
            appendEscaped(out, data);
            sendToClient(client, out);
        }
    });

    // Each option is answered at most once per verb set, so a client repeating DO or WILL does not
    // start a negotiation loop. The refused set is shared by WONT and DONT, so an option gets only
    // one refusal.
    std::bitset<256> sentWill, sentDo, refused;
    std::vector<uint8_t> replies;
    std::vector<uint8_t> data;
    // Data decoded before a DTR change must reach the interface before it.
    auto flushData = [&] {
        if (data.empty()) return;
        if (trace_) trace_->bytes(TraceDirection::ToInterface, data);
        interface_.hostWrite(data);
        data.clear();
    };
    auto reply = [&](std::bitset<256>& sent, uint8_t verb, uint8_t option) {
        if (sent[option]) return;
        sent[option] = true;
        appendNegotiation(replies, verb, option);
    };
    Decoder decoder(
        {[&](uint8_t verb, uint8_t option) {
             if (verb == telnet::DO)
                 reply(serverSpeaks(option) ? sentWill : refused,
                       serverSpeaks(option) ? telnet::WILL : telnet::WONT, option);
             if (verb == telnet::WILL)
                 reply(serverSpeaks(option) ? sentDo : refused,
                       serverSpeaks(option) ? telnet::DO : telnet::DONT, option);
         },
         [&](uint8_t command, std::span<const uint8_t> value) {
             // Only a one-byte DTR on or off acts on the interface; other SET_CONTROL values are
             // still confirmed below.
             if (command == com::SET_CONTROL && value.size() == 1 &&
                 (value[0] == com::CONTROL_DTR_ON || value[0] == com::CONTROL_DTR_OFF)) {
                 const bool active = value[0] == com::CONTROL_DTR_ON;
                 flushData();
                 if (trace_) trace_->dtr(active);
                 interface_.hostSetDtr(active);
             }
             if (command == com::PURGE_DATA) {
                 flushData();
                 if (trace_) trace_->purge();
                 interface_.hostPurge();
             }
             // Every setting is confirmed with its server code, as the client waits for it.
             appendComPort(replies, static_cast<uint8_t>(command + com::SERVER_OFFSET), value);
         }});
    // Opening offer: binary in both directions and suppress-go-ahead. It marks these options as
    // sent, so a client's later DO BINARY gets no second WILL.
    reply(sentDo, telnet::DO, telnet::BINARY);
    reply(sentWill, telnet::WILL, telnet::BINARY);
    reply(sentWill, telnet::WILL, telnet::SGA);
    sendToClient(client, replies);
    replies.clear();

    while (!stop) {
        if (!waitForFd(client, POLLIN, std::chrono::steady_clock::now() + kStopCheck)) continue;
        uint8_t raw[512];
        const ssize_t n = recv(client, raw, sizeof raw, 0);
        // Zero or less means the client closed or the socket failed, which ends the session.
        if (n <= 0) break;
        decoder.feed(std::span(raw, static_cast<size_t>(n)), data);
        // Decoded data goes to the interface before the negotiation and COM-port replies go back
        // to the client.
        flushData();
        if (!replies.empty()) {
            sendToClient(client, replies);
            replies.clear();
        }
    }
    // The forwarding thread sees this within kStopCheck. Joining it is needed before returning,
    // because it uses the socket that serve closes next and locals captured by reference.
    connected = false;
    forward.join();
}

}  // namespace hd::sim
