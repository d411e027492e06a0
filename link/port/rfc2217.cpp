/*
 * Encodes and decodes the Telnet byte stream of RFC 2217. The append functions build outgoing data
 * and commands; Decoder::feed runs a byte-by-byte state machine that puts data bytes into the
 * caller's vector, passes negotiations to one handler and complete COM-PORT sub-negotiations to
 * another, keeping a partial sequence in state_, verb_ and sub_ between calls.
 */
#include "link/port/rfc2217.h"

namespace hd::rfc2217 {

void appendEscaped(std::vector<uint8_t>& out, std::span<const uint8_t> data) {
    for (uint8_t b : data) {
        out.push_back(b);
        // A data byte 255 would otherwise start a command, so it is sent twice.
        if (b == telnet::IAC) out.push_back(telnet::IAC);
    }
}

void appendNegotiation(std::vector<uint8_t>& out, uint8_t verb, uint8_t option) {
    out.insert(out.end(), {telnet::IAC, verb, option});
}

void appendComPort(std::vector<uint8_t>& out, uint8_t command, std::span<const uint8_t> value) {
    // For SET_CONTROL with DTR on this gives IAC SB 44 5 8 IAC SE.
    out.insert(out.end(), {telnet::IAC, telnet::SB, telnet::COM_PORT_OPTION, command});
    appendEscaped(out, value);
    out.insert(out.end(), {telnet::IAC, telnet::SE});
}

void Decoder::appendSub(uint8_t b) {
    // Bytes past kMaxSub are not stored; the flag makes the whole sub-negotiation be dropped at
    // its SE.
    if (sub_.size() < kMaxSub)
        sub_.push_back(b);
    else
        subOverflow_ = true;
}

void Decoder::feed(std::span<const uint8_t> input, std::vector<uint8_t>& data) {
    using namespace telnet;
    for (uint8_t b : input) {
        switch (state_) {
            case State::Data:
                if (b == IAC)
                    state_ = State::Iac;
                else
                    data.push_back(b);
                break;
            case State::Iac:
                // IAC IAC is an escaped data byte 255.
                if (b == IAC) {
                    data.push_back(IAC);
                    state_ = State::Data;
                } else if (b == SB) {
                    sub_.clear();
                    subOverflow_ = false;
                    state_ = State::Sub;
                } else if (b >= WILL && b <= DONT) {
                    verb_ = b;
                    state_ = State::Verb;
                } else {
                    state_ = State::Data;  // NOP, GA and the like carry nothing for us
                }
                break;
            case State::Verb:
                if (handlers_.negotiation) handlers_.negotiation(verb_, b);
                state_ = State::Data;
                break;
            case State::Sub:
                if (b == IAC)
                    state_ = State::SubIac;
                else
                    appendSub(b);
                break;
            case State::SubIac:
                if (b == IAC) {
                    appendSub(IAC);
                    state_ = State::Sub;
                } else if (b == SE) {
                    // Needs the option byte and a command byte; the value is whatever follows,
                    // possibly empty. The comPort handler may be unset and is checked.
                    if (!subOverflow_ && sub_.size() >= 2 && sub_[0] == COM_PORT_OPTION &&
                        handlers_.comPort)
                        handlers_.comPort(sub_[1], std::span(sub_).subspan(2));
                    state_ = State::Data;
                } else {
                    // The byte after the stray IAC is discarded rather than stored.
                    state_ = State::Sub;  // a stray IAC inside a sub-negotiation
                }
                break;
        }
    }
}

}  // namespace hd::rfc2217
