/*
 * Turns the answers to modes 03, 07 and 0A into trouble-code strings. decodeTroubleCodes checks
 * each message with checkAnswer and with its framing's length rule, then appendCodes turns each
 * two-byte pair into a code through troubleCode, and the codes of all messages are collected, in
 * order, into one list.
 */
#include "data/obd/obd_codes.h"

#include "data/fault_texts.h"

namespace hd::obd {

namespace {

constexpr size_t kKLineCodesPerMessage = 3;

void appendCodes(std::span<const uint8_t> pairs, bool skipPadding,
                 std::vector<std::string>& codes) {
    // An odd trailing byte is ignored. On the K-line, 00 00 pairs fill the unused places and are
    // skipped; on CAN they are kept, because the count byte already says how many codes there are.
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
        if (skipPadding && pairs[i] == 0 && pairs[i + 1] == 0) continue;
        codes.push_back(troubleCode(pairs[i], pairs[i + 1]));
    }
}

}  // namespace

std::string troubleCode(uint8_t high, uint8_t low) {
    return formatObdCode(static_cast<uint16_t>(high << 8 | low));
}

Decoded<std::vector<std::string>> decodeTroubleCodes(std::span<const std::vector<uint8_t>> messages,
                                                     uint8_t mode, ObdFraming framing) {
    using Result = Decoded<std::vector<std::string>>;
    std::vector<std::string> codes;
    for (const std::vector<uint8_t>& message : messages) {
        if (framing == ObdFraming::Can) {
            if (std::string error = checkAnswer(message, mode, 2); !error.empty())
                return Result::failure(error);
            const size_t count = message[1];
            // Example: 43 02 01 33 C1 00 has count 2, so it must be 2 + 2 * 2 = 6 bytes long.
            if (message.size() != 2 + 2 * count)
                return Result::failure(modeName(mode) + ": liczba kodów " + std::to_string(count) +
                                       " nie zgadza się z długością odpowiedzi");
            appendCodes(std::span(message).subspan(2), false, codes);
        } else {
            constexpr size_t kLength = 1 + 2 * kKLineCodesPerMessage;
            if (std::string error = checkAnswer(message, mode, kLength); !error.empty())
                return Result::failure(error);
            // A K-line message must be exactly 7 bytes, the mode byte plus three pairs; a longer
            // one is rejected as well.
            if (message.size() != kLength)
                return Result::failure(modeName(mode) + ": odpowiedź nie ma trzech kodów");
            appendCodes(std::span(message).subspan(1), true, codes);
        }
    }
    // An empty span of messages gives an empty list, not an error.
    return {std::move(codes), {}};
}

}  // namespace hd::obd
