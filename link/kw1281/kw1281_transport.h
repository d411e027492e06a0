#pragma once
// The KW1281 block protocol on the K-line. Tester and unit take turns sending
// blocks: length n (the bytes that follow, end byte included), counter, title,
// data, end byte 0x03. The receiver answers every byte but the end byte with its
// complement, and every byte we put on the line comes back once as its echo
// before the other side's answer. When neither side has anything to say, the
// tester sends an acknowledge block and the unit answers with one.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "link/port/link_port.h"
#include "record/diag_session.h"

namespace hd {

namespace kw1281_title {
constexpr uint8_t Identification = 0x00;
constexpr uint8_t OutputTest = 0x04;
constexpr uint8_t ClearFaultCodes = 0x05;
constexpr uint8_t EndCommunication = 0x06;
constexpr uint8_t ReadFaultCodes = 0x07;
constexpr uint8_t SingleReading = 0x08;
constexpr uint8_t Acknowledge = 0x09;
constexpr uint8_t Refused = 0x0A;
constexpr uint8_t WriteCoding = 0x10;
constexpr uint8_t BasicSettingGroup0 = 0x11;
constexpr uint8_t MeasuringGroup0 = 0x12;
constexpr uint8_t ReadAdaptation = 0x21;
constexpr uint8_t TestAdaptation = 0x22;
constexpr uint8_t BasicSetting = 0x28;
constexpr uint8_t MeasuringBlock = 0x29;
constexpr uint8_t SaveAdaptation = 0x2A;
constexpr uint8_t Login = 0x2B;
constexpr uint8_t ValueHeader = 0x02;
constexpr uint8_t AdaptationValue = 0xE6;
constexpr uint8_t MeasuredValues = 0xE7;
constexpr uint8_t ShortValues = 0xF4;
constexpr uint8_t OutputTestElement = 0xF5;
constexpr uint8_t Text = 0xF6;
constexpr uint8_t SingleReadingValue = 0xFB;
constexpr uint8_t FaultCodes = 0xFC;
}  // namespace kw1281_title

// A block to send: byte 0 the length n, byte 1 the counter (filled when sent),
// byte 2 the title, then the data; the end byte is always 0x03.
struct Kw1281Block {
    std::array<uint8_t, 259> bytes{};

    static constexpr size_t kMaxData = 252;  // n is one byte and counts counter, title and end
    static Kw1281Block make(uint8_t title, std::span<const uint8_t> data = {});
    static Kw1281Block make(uint8_t title, std::initializer_list<uint8_t> data) {
        return make(title, std::span(data.begin(), data.size()));
    }
    uint8_t length() const { return bytes[0]; }
};

namespace kw1281 {

// Lead time of a block: from the end of the previous block to our first byte.
constexpr int64_t kLeadMs = 150;
// Measuring-block and basic-setting requests give the unit more time.
constexpr int64_t kValueRequestLeadMs = 200;
// Inter-byte time: each side waits this long before a complement or a next byte.
constexpr int64_t kInterByteMs = 4;
constexpr uint8_t kBlockEnd = 0x03;

// What the receiver answers a byte with.
constexpr uint8_t complement(uint8_t byte) {
    return static_cast<uint8_t>(0xFF - byte);
}

// One byte from the unit (0..255), or the read's failure. With `acknowledge`
// the complement goes back after the 4 ms inter-byte time.
int receiveByte(LinkPort& port, bool acknowledge);

// One byte to the unit with its echo, and when `expectComplement` the unit's
// complement, skipping other bytes: 0, the failure of the write or of a read,
// or -4 when the complement has not come 3500 ms after the write.
int sendByte(LinkPort& port, uint8_t byte, bool expectComplement);

// Sends the block with counter lastCounter + 1 after the lead time; every byte
// but the end byte gets two attempts. 0, or -1 when a byte was never acknowledged.
int sendBlock(LinkPort& port, Kw1281Block block, uint8_t lastCounter, int64_t leadMs);

// Receives one block into `block`, acknowledging its bytes. False when a byte
// did not come, the length byte cannot hold counter and title, or the block
// does not end with 0x03.
bool receiveBlock(LinkPort& port, Kw1281ReceivedBlock& block);

// The acknowledge block, counted on from `lastBlock`, then the unit's answer
// block into it: 0, -2 the block could not be sent, -3 no answer.
int exchangeAck(LinkPort& port, Kw1281ReceivedBlock& lastBlock);
// `count` exchanges; 0, or the first failure.
int exchangeAcks(LinkPort& port, Kw1281ReceivedBlock& lastBlock, int count);

}  // namespace kw1281
}  // namespace hd
