#pragma once
// Telnet with the COM-Port Control option (RFC 2217): the framing of a serial
// port served over TCP, as ser2net serves a real interface. The codec is shared
// by our client backend and by the simulator's server.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace hd::rfc2217 {

namespace telnet {
constexpr uint8_t SE = 240;
constexpr uint8_t SB = 250;
constexpr uint8_t WILL = 251;
constexpr uint8_t WONT = 252;
constexpr uint8_t DO = 253;
constexpr uint8_t DONT = 254;
constexpr uint8_t IAC = 255;
constexpr uint8_t BINARY = 0;
constexpr uint8_t ECHO = 1;
constexpr uint8_t SGA = 3;
constexpr uint8_t COM_PORT_OPTION = 44;
}  // namespace telnet

// Client-to-server sub-commands; the server answers each with code + 100.
namespace com {
constexpr uint8_t SET_BAUDRATE = 1;
constexpr uint8_t SET_DATASIZE = 2;
constexpr uint8_t SET_PARITY = 3;
constexpr uint8_t SET_STOPSIZE = 4;
constexpr uint8_t SET_CONTROL = 5;
constexpr uint8_t PURGE_DATA = 12;
constexpr uint8_t SERVER_OFFSET = 100;

constexpr uint8_t PARITY_NONE = 1;
constexpr uint8_t STOPSIZE_ONE = 1;
constexpr uint8_t CONTROL_NO_FLOW = 1;
constexpr uint8_t CONTROL_DTR_ON = 8;
constexpr uint8_t CONTROL_DTR_OFF = 9;
constexpr uint8_t CONTROL_RTS_ON = 11;
constexpr uint8_t CONTROL_RTS_OFF = 12;
constexpr uint8_t PURGE_BOTH = 3;
}  // namespace com

// Appends data bytes with IAC doubled.
void appendEscaped(std::vector<uint8_t>& out, std::span<const uint8_t> data);
// Appends IAC verb option.
void appendNegotiation(std::vector<uint8_t>& out, uint8_t verb, uint8_t option);
// Appends IAC SB COM-PORT-OPTION command value... IAC SE, escaping the value.
void appendComPort(std::vector<uint8_t>& out, uint8_t command, std::span<const uint8_t> value);

// Splits a received Telnet stream into data bytes, negotiations and COM-PORT
// sub-negotiations. Keeps its state across calls, so a sequence may be cut
// anywhere between two reads.
class Decoder {
public:
    struct Handlers {
        std::function<void(uint8_t verb, uint8_t option)> negotiation;
        std::function<void(uint8_t command, std::span<const uint8_t> value)> comPort;
    };
    explicit Decoder(Handlers handlers) : handlers_(std::move(handlers)) {}

    // Decodes `input`, appending the data bytes to `data`.
    void feed(std::span<const uint8_t> input, std::vector<uint8_t>& data);
    // Forgets a sequence cut off by a closed connection.
    void reset() { state_ = State::Data; }

private:
    void appendSub(uint8_t b);

    enum class State { Data, Iac, Verb, Sub, SubIac };
    Handlers handlers_;
    State state_ = State::Data;
    uint8_t verb_ = 0;
    std::vector<uint8_t> sub_;
    bool subOverflow_ = false;
    // A sub-negotiation longer than this is no COM-PORT command; it is dropped.
    static constexpr size_t kMaxSub = 64;
};

}  // namespace hd::rfc2217
