/*
 * Turns OBD mode numbers, refusal reasons and raw answers into Polish messages. checkAnswer tests
 * an answer in a fixed order: empty, a refusal, a wrong positive marker, then too short. An empty
 * result means the answer can be used. Mode and reason names come from fixed tables and fall back
 * to hex digits.
 */
#include "data/obd/obd_answer.h"

#include <array>
#include <utility>

namespace hd::obd {

namespace {

struct ModeText {
    uint8_t mode;
    std::string_view text;
};

constexpr std::array kModeTexts{
    ModeText{0x01, "dane bieżące"},           ModeText{0x02, "zamrożone dane"},
    ModeText{0x03, "zapisane kody usterek"},  ModeText{0x04, "kasowanie kodów usterek"},
    ModeText{0x05, "testy sond lambda"},      ModeText{0x06, "wyniki testów monitorów"},
    ModeText{0x07, "kody oczekujące"},        ModeText{0x08, "sterowanie elementami"},
    ModeText{0x09, "informacje o pojeździe"}, ModeText{0x0A, "kody trwałe"},
};

struct ReasonText {
    uint8_t reason;
    std::string_view text;
};

constexpr std::array kReasonTexts{
    ReasonText{0x10, "odmowa ogólna"},
    ReasonText{0x11, "tryb nieobsługiwany"},
    ReasonText{0x12, "parametr nieobsługiwany lub błędny format"},
    ReasonText{0x13, "błędna długość żądania"},
    ReasonText{0x21, "sterownik zajęty - powtórzyć żądanie"},
    ReasonText{0x22, "warunki niewłaściwe"},
    ReasonText{0x31, "żądanie poza zakresem"},
    ReasonText{0x78, "odpowiedź w przygotowaniu"},
};

}  // namespace

// Always two upper-case digits: 0x07 gives "07".
std::string hexByte(uint8_t value) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    return {kDigits[value >> 4], kDigits[value & 0xF]};
}

// An unlisted mode such as 0x0B gives just "tryb 0B".
std::string modeName(uint8_t mode) {
    std::string name = "tryb " + hexByte(mode);
    for (const ModeText& entry : kModeTexts) {
        if (entry.mode == mode) return name + " (" + std::string(entry.text) + ")";
    }
    return name;
}

std::string negativeReasonText(uint8_t reason) {
    for (const ReasonText& entry : kReasonTexts) {
        if (entry.reason == reason) return std::string(entry.text);
    }
    // An unlisted reason such as 0x7F gives "kod odmowy 0x7F".
    return "kod odmowy 0x" + hexByte(reason);
}

std::string checkAnswer(std::span<const uint8_t> answer, uint8_t mode, size_t minimumLength) {
    if (answer.empty()) return modeName(mode) + ": pusta odpowiedź";
    if (answer[0] == kNegativeAnswer) {
        // The length check comes first so that bytes 1 and 2 exist before they are read.
        if (answer.size() < 3) return modeName(mode) + ": niepełna odmowa";
        if (answer[1] != mode) return modeName(mode) + ": odmowa dotyczy innego trybu";
        return modeName(mode) + ": odmowa - " + negativeReasonText(answer[2]);
    }
    // The sum is computed in int and then cast, so it wraps within one byte.
    if (answer[0] != static_cast<uint8_t>(mode + kPositiveAnswerOffset))
        return modeName(mode) + ": odpowiedź innego trybu (" + hexByte(answer[0]) + ")";
    // The minimum counts the whole answer, marker byte included.
    if (answer.size() < minimumLength) return modeName(mode) + ": za krótka odpowiedź";
    return {};
}

}  // namespace hd::obd
