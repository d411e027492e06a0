/*
 * Explains a VIN. explainVin first checks the length and every character, collecting problems.
 * Only when there are none does it fill in the world manufacturer, the maker from a fixed table,
 * the possible model years and the plant character. For a North American VIN it also compares the
 * check digit with the one vinCheckDigit computes from the transliterated characters and weights.
 */
#include "data/obd/vin.h"

#include <array>
#include <cstdint>

namespace hd::obd {

namespace {

constexpr size_t kVinLength = 17;
// Zero-based offsets: the check digit is the 9th character, the model year the 10th and the plant
// the 11th.
constexpr size_t kCheckDigitAt = 8;
constexpr size_t kModelYearAt = 9;
constexpr size_t kPlantAt = 10;

struct Maker {
    std::string_view wmi;
    std::string_view name;
};

// The Volkswagen group first, then the makes a workshop meets most.
constexpr std::array kMakers{
    Maker{"WVW", "Volkswagen (samochody osobowe)"},
    Maker{"WVG", "Volkswagen (SUV)"},
    Maker{"WV1", "Volkswagen Samochody Dostawcze"},
    Maker{"WV2", "Volkswagen Samochody Dostawcze (autobusy)"},
    Maker{"WAU", "Audi"},
    Maker{"WA1", "Audi (SUV)"},
    Maker{"TRU", "Audi (Węgry)"},
    Maker{"WUA", "Audi Sport"},
    Maker{"VSS", "SEAT"},
    Maker{"TMB", "Škoda"},
    Maker{"3VW", "Volkswagen (Meksyk)"},
    Maker{"1VW", "Volkswagen (USA)"},
    Maker{"WP0", "Porsche"},
    Maker{"WP1", "Porsche (SUV)"},
    Maker{"SCB", "Bentley"},
    Maker{"ZHW", "Lamborghini"},
    Maker{"WBA", "BMW"},
    Maker{"WBS", "BMW M"},
    Maker{"WMW", "MINI"},
    Maker{"WDB", "Mercedes-Benz"},
    Maker{"WDD", "Mercedes-Benz"},
    Maker{"WDC", "Mercedes-Benz (SUV)"},
    Maker{"W0L", "Opel"},
    Maker{"W0V", "Opel"},
    Maker{"WF0", "Ford (Niemcy)"},
    Maker{"1FA", "Ford (USA)"},
    Maker{"VF1", "Renault"},
    Maker{"UU1", "Dacia"},
    Maker{"VF3", "Peugeot"},
    Maker{"VR3", "Peugeot"},
    Maker{"VF7", "Citroën"},
    Maker{"ZFA", "Fiat"},
    Maker{"ZAR", "Alfa Romeo"},
    Maker{"SAL", "Land Rover"},
    Maker{"SAJ", "Jaguar"},
    Maker{"YV1", "Volvo"},
    Maker{"JTD", "Toyota"},
    Maker{"SB1", "Toyota (Wielka Brytania)"},
    Maker{"VNK", "Toyota (Francja)"},
    Maker{"JHM", "Honda"},
    Maker{"JN1", "Nissan"},
    Maker{"SJN", "Nissan (Wielka Brytania)"},
    Maker{"JMZ", "Mazda"},
    Maker{"JF1", "Subaru"},
    Maker{"JMB", "Mitsubishi"},
    Maker{"TSM", "Suzuki (Węgry)"},
    Maker{"KNA", "Kia"},
    Maker{"U5Y", "Kia (Słowacja)"},
    Maker{"KMH", "Hyundai"},
    Maker{"TMA", "Hyundai (Czechy)"},
    Maker{"1G1", "Chevrolet (USA)"},
};

// The year codes of the tenth character, 1980 (A) to 2009 (9), every 30 years again.
constexpr std::string_view kYearCodes = "ABCDEFGHJKLMNPRSTVWXY123456789";
// Example: 'L' is at index 10 of the year codes, giving 1990 or 2020.
constexpr int kFirstYear = 1980;
constexpr int kYearCycle = 30;

// A first character from 1 to 5 is treated as North American; it decides the year choice and the
// check-digit check.
bool isNorthAmerican(char first) {
    return first >= '1' && first <= '5';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Example: 'P' is at index 13 of the letters and gives 7. I, O, Q and lower case letters are not
// found, so they give nothing.
std::optional<int> transliterate(char c) {
    if (isDigit(c)) return c - '0';
    // A-H 1-8, J-R 1-9 without O and Q, S-Z 2-9.
    constexpr std::string_view kLetters = "ABCDEFGHJKLMNPRSTUVWXYZ";
    constexpr std::array<int, 23> kValues{1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4,
                                          5, 7, 9, 2, 3, 4, 5, 6, 7, 8, 9};
    const size_t at = kLetters.find(c);
    if (at == std::string_view::npos) return std::nullopt;
    return kValues[at];
}

// The position is reported 1-based. Unprintable bytes are shown by their decimal value instead of
// as a character.
std::string characterProblem(char c, size_t position) {
    const std::string where = " na pozycji " + std::to_string(position + 1);
    if (c == 'I' || c == 'O' || c == 'Q')
        return std::string("litera ") + c + where + " (I, O i Q nie występują w VIN)";
    const auto code = static_cast<unsigned char>(c);
    if (code >= 0x20 && code < 0x7F)
        return std::string("znak '") + c + "'" + where + " spoza 0-9/A-Z";
    return "bajt " + std::to_string(code) + where + " spoza 0-9/A-Z";
}

std::vector<int> modelYears(std::string_view vin) {
    const size_t code = kYearCodes.find(vin[kModelYearAt]);
    if (code == std::string_view::npos) return {};
    const int early = kFirstYear + static_cast<int>(code);
    // North American VINs of 2010 on carry a letter in the seventh place.
    if (isNorthAmerican(vin[0])) return {isDigit(vin[6]) ? early : early + kYearCycle};
    return {early, early + kYearCycle};
}

}  // namespace

std::optional<char> vinCheckDigit(std::string_view vin) {
    // The 9th character has weight 0, so the check digit does not count toward its own sum.
    constexpr std::array<int, kVinLength> kWeights{8, 7, 6, 5, 4, 3, 2, 10, 0,
                                                   9, 8, 7, 6, 5, 4, 3, 2};
    if (vin.size() != kVinLength) return std::nullopt;
    int sum = 0;
    for (size_t i = 0; i < kVinLength; ++i) {
        const std::optional<int> value = transliterate(vin[i]);
        if (!value) return std::nullopt;
        sum += *value * kWeights[i];
    }
    const int remainder = sum % 11;
    // Example: a remainder of 10 gives 'X' and a remainder of 7 gives '7'.
    return remainder == 10 ? 'X' : static_cast<char>('0' + remainder);
}

VinExplained explainVin(std::string_view vin) {
    VinExplained explained;
    explained.vin = std::string(vin);
    if (vin.size() != kVinLength)
        explained.problems.push_back("VIN ma " + std::to_string(vin.size()) + " znaków zamiast 17");
    for (size_t i = 0; i < vin.size(); ++i) {
        const char c = vin[i];
        // Only digits and upper case letters other than I, O and Q pass, so lower case letters are
        // reported as problems.
        const bool allowed =
            (isDigit(c) || (c >= 'A' && c <= 'Z')) && c != 'I' && c != 'O' && c != 'Q';
        if (!allowed) explained.problems.push_back(characterProblem(c, i));
    }
    // Returns before decoding, so the decoded fields and valid are not set here when the length or
    // a character is wrong.
    if (!explained.problems.empty()) return explained;

    explained.worldManufacturer = std::string(vin.substr(0, 3));
    for (const Maker& maker : kMakers) {
        // If no WMI in the table matches, maker is not assigned.
        if (maker.wmi == explained.worldManufacturer) explained.maker = std::string(maker.name);
    }
    explained.modelYears = modelYears(vin);
    explained.plant = vin[kPlantAt];
    if (isNorthAmerican(vin[0])) {
        // Dereferencing is sound: having no problems means 17 characters, each transliterating.
        // Outside North America checkDigit keeps its default.
        explained.expectedCheckDigit = *vinCheckDigit(vin);
        const bool correct = vin[kCheckDigitAt] == explained.expectedCheckDigit;
        explained.checkDigit = correct ? CheckDigitState::Correct : CheckDigitState::Wrong;
        if (!correct)
            explained.problems.push_back(std::string("cyfra kontrolna ") + vin[kCheckDigitAt] +
                                         " nie zgadza się (powinna być " +
                                         explained.expectedCheckDigit + ")");
    }
    explained.valid = explained.problems.empty();
    return explained;
}

}  // namespace hd::obd
