/*
 * Turns positive KWP2000 answers into the session record's texts, numbers and flags. Each public
 * store function locates its fields by answer byte (the format-byte count) through field or
 * FieldReader, so every read is bounded by dataLength. Small text helpers (unitText, decimal,
 * binary8, printed) build the strings. The extended identification is driven by the kOption
 * tables: kOptionItems holds one item list per entry of kExtendedOptions, at the same index.
 * packWorkshopBlock and parseHexBytes go the other way and build request bytes from user input.
 */
#include "link/kwp2000/kwp2000_answers.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "data/windows1250.h"
#include "link/value_blocks.h"

namespace hd::kwp2000 {
namespace {

using Bytes = std::span<const uint8_t>;

// Answer byte n counted from the format byte (data byte 0 is answer byte 3).
constexpr size_t answerByte(size_t n) {
    // With the header size of 3 given above, answer byte 5 is data byte 2 and answer byte 3 is
    // data byte 0.
    return n - KwpMessage::kHeaderSize;
}

// Data bytes first..last (answer bytes), or nothing when the answer is shorter.
std::optional<Bytes> field(const KwpMessage& answer, size_t first, size_t last) {
    // Example: first 5, last 16 gives data bytes 2..13, a 12-byte field that needs a dataLength of
    // at least 14.
    const size_t from = answerByte(first);
    const size_t count = last - first + 1;
    // The whole field must lie inside the received data; a field that is only partly present
    // counts as absent, not as a shorter field.
    if (from + count > answer.dataLength) return std::nullopt;
    return answer.data().subspan(from, count);
}

// The unit's Windows-1250 characters as UTF-8, up to a zero byte.
std::string unitText(Bytes bytes) {
    // Each byte becomes one UTF-8 character, so the result can be longer than the input; an empty
    // span or a leading zero byte gives an empty text.
    std::string text;
    for (uint8_t byte : bytes) {
        if (byte == 0) break;
        appendWindows1250AsUtf8(text, byte);
    }
    return text;
}

std::string textOf(const std::optional<Bytes>& bytes) {
    return bytes ? unitText(*bytes) : std::string();
}

std::string printed(const char* format, unsigned long long number) {
    // 32 characters hold any 64-bit number in decimal (at most 20 digits); snprintf cuts a longer
    // result rather than overrunning the buffer.
    char text[32];
    std::snprintf(text, sizeof text, format, number);
    return text;
}

std::string decimal(unsigned long long number) {
    return printed("%llu", number);
}

std::string binary8(uint8_t byte) {
    // Most significant bit first, so 0x05 gives "00000101".
    std::string digits;
    for (int bit = 7; bit >= 0; --bit)
        digits += (byte >> bit) & 1 ? '1' : '0';
    return digits;
}

uint64_t bigEndian(Bytes bytes) {
    // The first byte is the most significant: {0x01, 0xE2, 0x40} gives 123456. Only the last 8
    // bytes of a longer span would survive the shifts.
    uint64_t value = 0;
    for (uint8_t byte : bytes)
        value = value << 8 | byte;
    return value;
}

bool allUnset(Bytes bytes) {
    // std::all_of is true for an empty span, so an empty field counts as unset.
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0xFF; });
}

struct WorkshopBlock {
    uint32_t device;
    uint32_t importer;
    uint32_t workshop;
};

WorkshopBlock unpackWorkshopBlock(Bytes six) {
    // The top 21 bits are the device, the next 10 the importer and the low 17 the workshop. For
    // example, bytes 00 00 08 00 00 00 give device 1, importer 0, workshop 0.
    const uint64_t bits = bigEndian(six);
    return {static_cast<uint32_t>(bits >> 27 & 0x1FFFFF), static_cast<uint32_t>(bits >> 17 & 0x3FF),
            static_cast<uint32_t>(bits & 0x1FFFF)};
}

CodingForm codingFormOf(uint8_t byte) {
    // Zero means no coding. 0x10 or any byte from 0x30 to 0x3F means the long form. Every other
    // value is the short, numeric form.
    if (byte == 0) return CodingForm::None;
    if (byte == 0x10 || (byte >= 0x30 && byte <= 0x3F)) return CodingForm::Long;
    return CodingForm::Short;
}

// Reads fields one after the other; once one is missing, so are all after it.
class FieldReader {
public:
    // Clamping the start keeps data_.size() - position_ from wrapping when the answer is shorter
    // than the starting position.
    FieldReader(const KwpMessage& answer, size_t position)
        : data_(answer.data()), position_(std::min(position, data_.size())) {}

    std::optional<Bytes> take(size_t count) {
        // A failed take moves to the end, so every later take of one or more bytes fails as well;
        // this is what makes a short answer end the item list.
        if (count > data_.size() - position_) {
            position_ = data_.size();
            return std::nullopt;
        }
        const Bytes bytes = data_.subspan(position_, count);
        position_ += count;
        return bytes;
    }
    // A length byte L, then L - 1 characters (L = 0 or 1: an empty text).
    std::optional<std::string> countedText() {
        const auto length = take(1);
        if (!length) return std::nullopt;
        // Example: L = 5 reads 4 characters. L = 0 and L = 1 both read none, which still succeeds
        // and gives an empty text.
        const auto characters = take((*length)[0] > 0 ? (*length)[0] - 1u : 0u);
        if (!characters) return std::nullopt;
        return unitText(*characters);
    }

private:
    Bytes data_;
    size_t position_;
};

// The items of an extended identification answer, after 5A and the option.
enum class ItemKind : uint8_t {
    CountedText,   // a length byte, then the characters
    Text,          // `size` characters
    Number,        // `size` bytes, big-endian, in decimal
    Binary,        // one byte as 8 binary digits
    WorkshopBlock  // the 48-bit block, as device, importer and workshop number
};
struct Item {
    ItemKind kind;
    uint8_t size = 0;
};

// Each table lists the items in the order the unit sends them after the answer's first two data
// bytes. kOptionItems keeps the tables at the index of their option in kExtendedOptions, and the
// static_assert holds the two arrays to the same count.
constexpr Item kCounted{ItemKind::CountedText};
constexpr Item kOption86[] = {kCounted,
                              {ItemKind::Text, 7},
                              {ItemKind::Text, 8},
                              {ItemKind::Text, 8},
                              {ItemKind::Text, 4},
                              {ItemKind::Number, 4}};
constexpr Item kOption9C[] = {{ItemKind::Binary, 1},        {ItemKind::Number, 1},
                              {ItemKind::Number, 1},        {ItemKind::Binary, 1},
                              {ItemKind::WorkshopBlock, 6}, {ItemKind::Text, 8}};
constexpr Item kOption87[] = {kCounted, kCounted};
constexpr Item kOption91[] = {kCounted, kCounted, kCounted};
constexpr Item kOption97[] = {{ItemKind::Text, 3}};
constexpr Item kOption90[] = {{ItemKind::Text, 17}};
constexpr std::span<const Item> kOptionItems[] = {kOption86, kOption9C, kOption87,
                                                  kOption91, kOption97, kOption90};
static_assert(std::size(kOptionItems) == kExtendedOptions.size());

std::string fixedItemText(const Item& item, Bytes bytes) {
    // Binary shows only the first byte. WorkshopBlock expects the 6 bytes of its item and joins
    // the three numbers with single spaces. Text falls to the default case and is read as
    // characters.
    switch (item.kind) {
        case ItemKind::Number:
            return decimal(bigEndian(bytes));
        case ItemKind::Binary:
            return binary8(bytes[0]);
        case ItemKind::WorkshopBlock: {
            const WorkshopBlock block = unpackWorkshopBlock(bytes);
            return decimal(block.device) + " " + decimal(block.importer) + " " +
                   decimal(block.workshop);
        }
        default:
            return unitText(bytes);
    }
}

// Fills texts in order from data byte 2 on, as long as the answer holds them;
// a fixed-size item whose first byte is 0xFF was not stored by the unit.
template <size_t N>
void readItems(const KwpMessage& answer, std::span<const Item> items,
               std::array<std::string, N>& texts) {
    // Texts past the end of the answer keep what they held; storeExtendedGroup clears them first,
    // so there they stay empty.
    FieldReader reader(answer, 2);
    for (size_t i = 0; i < items.size() && i < N; ++i) {
        if (items[i].kind == ItemKind::CountedText) {
            const auto text = reader.countedText();
            if (!text) return;
            texts[i] = *text;
            continue;
        }
        const auto bytes = reader.take(items[i].size);
        if (!bytes) return;
        // Only the first byte is tested, so a stored value that starts with 0xFF is also treated
        // as unset and its text is left empty.
        if ((*bytes)[0] != 0xFF) texts[i] = fixedItemText(items[i], *bytes);
    }
}

// Date and time of day packed into answer bytes 16..19: year since 2000 (6
// bits), month (4), day (5), hours (5), minutes (6), seconds (6).
void storeDateAndTime(Bytes b, FaultDetail& into) {
    // Worked time example: b[1] bit 0 clear, b[2] = 219, b[3] = 94. Hours are 0 + 219/16 = 13.
    // Minutes are (876 & 63) + 94/64 = 44 + 1 = 45. Seconds are 94 & 63 = 30. This prints
    // "13:45.30.".
    const unsigned month = ((b[0] * 4u) & 0x0F) + b[1] / 64u;
    const unsigned day = (b[1] / 2u) & 0x1F;
    // (b[1] & 0x3E) is the day field; a zero day or a month outside 1..12 means no date was
    // stored, so no Date text is set.
    if ((b[1] & 0x3E) != 0 && month >= 1 && month <= 12) {
        char text[24];
        std::snprintf(text, sizeof text, "%02u.%02u.%u", day, month, 2000 + b[0] / 4u);
        into.present[FaultDetail::Date] = 1;
        into.texts[FaultDetail::Date] = text;
    }
    const unsigned hours = ((b[1] * 16u) & 0x1F) + b[2] / 16u;
    const unsigned minutes = ((b[2] * 4u) & 0x3F) + b[3] / 64u;
    const unsigned seconds = b[3] & 0x3Fu;
    // Hours up to 24 are accepted; any field out of range leaves the Time text unset, while the
    // date may still have been set.
    if (hours <= 24 && minutes < 60 && seconds < 60) {
        char text[24];
        std::snprintf(text, sizeof text, "%02u:%02u.%02u.", hours, minutes, seconds);
        into.present[FaultDetail::Time] = 1;
        into.texts[FaultDetail::Time] = text;
    }
}

// Answer bytes 7..19; each item only when the unit stored it (not all 0xFF).
void storeEnvironment(const KwpMessage& answer, FaultDetail& into) {
    const auto set = [&into](FaultDetail::Item item, std::string text) {
        into.present[item] = 1;
        into.texts[item] = std::move(text);
    };
    // Only called when dataLength exceeds 16, so answer bytes up to 19 (data byte 16) exist, and
    // the dereferenced fields below cannot be absent.
    const auto byte = [&answer](size_t n) { return answer.data()[answerByte(n)]; };
    if (byte(7) != 0xFF) set(FaultDetail::Status, binary8(byte(7)));
    if (byte(8) != 0xFF) set(FaultDetail::Priority, decimal(byte(8) & 0x0Fu));
    if (byte(9) != 0xFF) set(FaultDetail::Frequency, decimal(byte(9)));
    if (byte(10) != 0xFF) set(FaultDetail::Counter, decimal(byte(10)));
    // Three bytes big-endian, for example 01 E2 40 gives "123456 km". The mileage is skipped only
    // when all three bytes are 0xFF.
    const Bytes mileage = *field(answer, 11, 13);
    if (!allUnset(mileage)) set(FaultDetail::Mileage, decimal(bigEndian(mileage)) + " km");
    if (byte(14) == 0xFF) return;
    // The low nibble of byte 14 decides how bytes 16..19 are read. A kind other than 0 or 1 stores
    // only the indication itself.
    const unsigned kind = byte(14) & 0x0Fu;
    set(FaultDetail::TimeIndication, decimal(kind));
    // Kind 1 with bit 7 of byte 16 clear reads the four bytes as one decimal number into the Time
    // text; kind 0 with byte 15 set unpacks them as date and time of day.
    if (kind == 1 && !(byte(16) & 0x80))
        set(FaultDetail::Time, decimal(bigEndian(*field(answer, 16, 19))));
    if (kind == 0 && byte(15) != 0xFF) storeDateAndTime(*field(answer, 16, 19), into);
}

}  // namespace

void storeIdentification(const KwpMessage& answer, bool overCan, ControlUnitIdentification& into) {
    // Every field is rewritten on each call, so a shorter answer clears what an earlier, longer
    // one stored.
    into.partNumber = textOf(field(answer, 5, 16));
    const auto bytesB = field(answer, 17, 20);
    into.identificationBytesB = {};
    into.versionText.clear();
    if (bytesB) {
        std::copy(bytesB->begin(), bytesB->end(), into.identificationBytesB.begin());
        std::array<uint8_t, 4> version = into.identificationBytesB;
        // Only the copy used for the text loses bit 7; identificationBytesB keeps the raw bytes,
        // which the login and coding requests send back as received.
        if (overCan) version[0] &= 0x7F;
        into.versionText = unitText(version);
    }
    into.componentText = textOf(field(answer, 31, 50));

    const auto formByte = field(answer, 21, 21);
    into.codingForm = formByte ? codingFormOf((*formByte)[0]) : CodingForm::None;
    const auto value = field(answer, 22, 24);
    // Three bytes masked to 23 bits. For example, 00 04 01 gives 1025, which the short form shows
    // as "0001025".
    into.codingValue = value ? static_cast<uint32_t>(bigEndian(*value) & 0x7FFFFF) : 0;
    switch (into.codingForm) {
        case CodingForm::None:
            into.coding.clear();
            break;
        case CodingForm::Long:
            into.coding = "długie";
            break;
        case CodingForm::Short:
            // The long form gets a fixed word instead of digits, because its coding is read
            // separately by storeLongCoding.
            into.coding = value ? printed("%07llu", into.codingValue) : std::string();
            break;
    }

    // Bytes A overlap the coding value (22..24) and the first half of the workshop block (25..30)
    // and keep them raw.
    const auto bytesA = field(answer, 22, 27);
    into.identificationBytesA = {};
    if (bytesA) std::copy(bytesA->begin(), bytesA->end(), into.identificationBytesA.begin());

    into.extraLines[0].clear();
    // Without the full six-byte block, the device, importer and workshop texts are cleared
    // together, along with the device line in extraLines[1].
    const auto block = field(answer, 25, 30);
    if (block) {
        const WorkshopBlock numbers = unpackWorkshopBlock(*block);
        into.deviceNumber = decimal(numbers.device);
        into.importer = decimal(numbers.importer);
        into.workshopCode = printed("%06llu", numbers.workshop);
        into.extraLines[1] = "Urządzenie " + into.deviceNumber;
    } else {
        into.deviceNumber.clear();
        into.importer.clear();
        into.workshopCode.clear();
        into.extraLines[1].clear();
    }
}

void storeLongCoding(const KwpMessage& answer, ControlUnitIdentification& into) {
    into.longCoding.clear();
    // Answer byte 16 holds the byte count plus one. For example, a value of 4 reads bytes 17..19,
    // and 01 A2 FF becomes "01A2FF". A value of 0 or 1 leaves the coding empty.
    const auto countPlusOne = field(answer, 16, 16);
    if (!countPlusOne || (*countPlusOne)[0] == 0) return;
    const size_t count = (*countPlusOne)[0] - 1u;
    if (count == 0) return;
    const auto coding = field(answer, 17, 17 + count - 1);
    if (!coding) return;
    for (uint8_t byte : *coding)
        into.longCoding += printed("%02llX", byte);
}

void storeExtendedGroup(const KwpMessage& answer, size_t group, ExtendedIdentificationGroup& into) {
    // A group index outside the table leaves all texts empty.
    into.texts = {};
    if (group < std::size(kOptionItems)) readItems(answer, kOptionItems[group], into.texts);
}

void storeFunctionList(const KwpMessage& answer, DiagSession& session) {
    AvailabilityFlags& a = session.available;
    // Every flag is reset before the list is read, so a function the unit no longer lists does not
    // stay available from an earlier session.
    for (auto* flag :
         {&a.hasBasicSetting, &a.hasOutputTests, &a.hasSelectiveOutputTests, &a.hasAdaptation,
          &a.hasCoding, &a.hasLogin, &a.hasReadiness, &a.hasSingleReading, &a.hasLongAdaptation})
        flag->store(0);
    for (auto* flag : {&a.hasFaultCodes, &a.hasExtendedIdentification, &a.hasIdentification,
                       &a.hasMeasuringBlocks})
        flag->store(1);
    session.obdCodeFormat = 0;
    // The coding flag depends on the coding form, so storeIdentification has to have run for this
    // unit first; a long-coded unit can be coded even when its list omits function 4.
    if (session.identification.codingForm == CodingForm::Long) a.hasCoding = 1;

    bool sequentialTests = false;
    const auto data = answer.data();
    // Entries are byte pairs from data byte 2 on, and only pairs whose first byte is 1 count. A
    // lone trailing byte is ignored.
    for (size_t i = 2; i + 1 < data.size(); i += 2) {
        if (data[i] != 1) continue;
        switch (data[i + 1]) {
            case 1:
                a.hasBasicSetting = 1;
                break;
            case 2:
                // Sequential tests win in either order: a 2 that comes after a 7 clears the
                // selective flag, and a 7 that comes after a 2 is skipped.
                sequentialTests = true;
                a.hasOutputTests = 1;
                a.hasSelectiveOutputTests = 0;
                break;
            case 3:
                a.hasAdaptation = 1;
                break;
            case 4:
                a.hasCoding = 1;
                break;
            case 5:
                a.hasLogin = 1;
                break;
            case 6:
                a.hasReadiness = 1;
                break;
            case 7:
                if (!sequentialTests) a.hasSelectiveOutputTests = 1;
                break;
            case 10:
                a.hasLongAdaptation = 1;
                break;
            case 24:
                session.obdCodeFormat = 1;
                break;
            default:
                break;
        }
    }
}

void storeFaultCodes(const KwpMessage& answer, DiagSession& session) {
    // The count is the smallest of three values: the number the unit announces, the whole triples
    // after data byte 2, and the table size. For example, a dataLength of 11 holds 3 triples, so
    // an announced 5 stores 3.
    const size_t announced = answer.has(1) ? answer.data()[1] : 0;
    const size_t held = answer.dataLength > 2 ? (answer.dataLength - 2u) / 3 : 0;
    const size_t count = std::min({announced, held, session.faultCodes.size()});
    for (size_t i = 0; i < count; ++i) {
        const auto triple = answer.data().subspan(2 + 3 * i, 3);
        session.faultCodes[i] = static_cast<uint32_t>(triple[0] << 8 | triple[1]);
        session.faultStatus[i] = triple[2];
    }
    session.faultCount = static_cast<uint32_t>(count);
}

void storeFaultDetail(const KwpMessage& answer, FaultDetail& into) {
    // The detail is reset first, so an answer too short to read leaves no values from an earlier
    // fault.
    into = FaultDetail{};
    if (answer.dataLength <= 2) return;
    // The environment block is read only when the answer has data byte 2 equal to 0x6C and reaches
    // data byte 16, which storeEnvironment relies on. Only this case sets valid.
    if (answer.data()[2] == 0x6C && answer.dataLength > 16) {
        storeEnvironment(answer, into);
        into.valid = 1;
    }
    // The measuring values are decoded whether or not the environment block was present, using the
    // layout that kwp2000FaultDetailLayout picks from the answer.
    into.valueCount = static_cast<uint8_t>(
        decodeValues(answer.data(), kwp2000FaultDetailLayout(answer.data()), into.values));
}

void storeAdaptation(const KwpMessage& answer, bool overCan, DiagSession& session) {
    const auto data = answer.data();
    session.adaptationValueCount = 0;
    // Data byte 4 equal to 0x82 means the channel and measuring values follow the adaptation
    // value.
    const bool valuesFollow = data.size() > 4 && data[4] == 0x82;
    // CAN units always put the value there.
    if ((valuesFollow || overCan) && data.size() > 7)
        session.adaptationValue = static_cast<uint16_t>(data[6] << 8 | data[7]);
    // When no values follow, adaptationValueCount stays 0 and the channel keeps its previous state
    // (startAdaptation resets it).
    if (!valuesFollow) return;
    // Values are counted only when kwp2000AdaptationLayout finds a layout; otherwise the count
    // stays 0 even though the value was stored.
    if (data.size() > 5) session.adaptationUnitChannel = data[5];
    if (const auto layout = kwp2000AdaptationLayout(data))
        session.adaptationValueCount =
            static_cast<uint8_t>(decodeValues(data, *layout, session.adaptationValues));
}

std::array<uint8_t, 6> packWorkshopBlock(uint32_t device, uint32_t importer, uint32_t workshop) {
    // Each number is masked to its width before packing, so larger inputs lose their high bits (a
    // workshop of 131072 packs as 0). For example, device 1 with the rest 0 gives 00 00 08 00 00
    // 00, the inverse of unpackWorkshopBlock.
    const uint64_t bits = uint64_t{device & 0x1FFFFFu} << 27 | uint64_t{importer & 0x3FFu} << 17 |
                          (workshop & 0x1FFFFu);
    std::array<uint8_t, 6> block{};
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(bits >> (8 * (block.size() - 1 - i)));
    return block;
}

std::optional<std::vector<uint8_t>> parseHexBytes(std::string_view text) {
    // "0a1F" gives {0x0A, 0x1F}. Upper- and lower-case digits are both accepted.
    if (text.size() % 2 != 0) return std::nullopt;
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    // An empty text passes both checks and gives an empty vector, not nothing.
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(high << 4 | low));
    }
    return bytes;
}

}  // namespace hd::kwp2000
