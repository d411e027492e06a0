/*
 * Looks up control unit names by their one-byte address in a fixed table and formats entries for
 * the selection list. The table holds the units in strictly ascending address order, with gaps.
 * controlUnitName depends on that order for its binary search, so an entry placed out of order
 * could make lookups miss entries. Some entries carry a second name besides catalogueName. Names
 * keep their trailing blanks, so formatted items match the shown texts byte for byte.
 */
#include "data/control_unit_catalogue.h"

#include <algorithm>
#include <array>

namespace hd {

namespace {

// Names as the program has always shown them, spelling and trailing blanks
// included: saved reports and user habits depend on them.
constexpr std::array<ControlUnitEntry, 100> kEntries{{
    {0x00, "Autodetekcja sterowników"},
    {0x01, "Silnik"},
    {0x02, "Skrzynia biegów"},
    {0x03, "ABS/EDS"},
    {0x05, "EZS"},
    {0x06, "Prawe przednie siedzenie"},
    {0x07, "Wyświetlacz centralny  "},
    {0x08, "Klimatyzacja"},
    {0x09, "Centralny system elektroniczny"},
    {0x0B, "Dodatkowe podgrz. powietrza"},
    {0x0D, "Przesuwane lewe drzwi"},
    {0x0E, "Odtwarzacz multimedialny 1"},
    {0x0F, "Radio cyfrowe"},
    {0x10, "Pomoc przy parkowaniu"},
    {0x11, "Silnik II"},
    {0x12, "Sprzęgło"},
    {0x13, "Reglacja odległości"},
    {0x14, "Zawieszenie"},
    {0x15, "Airbag"},
    {0x16, "Kierownica"},
    {0x17, "Liczniki"},
    {0x18, "Ogrzewanie dodatkowe"},
    {0x19, "Brama CAN"},
    {0x1B, "Napęd ze skrętnymi kołami tyln.", "Skrętne koła tylne "},
    {0x1C, "Czujnik pozycji"},
    {0x1D, "Identyfikacja kierowcy"},
    {0x1E, "Odtwarzacz multimedialny 2"},
    {0x1F, "Tuner satelitarny"},
    {0x21, "Silnik III"},
    {0x22, "Napęd 4x4"},
    {0x23, "Siłownik hamulca"},
    {0x24, "Kontrola trakcji", "Kontrola trakcji "},
    {0x25, "Immobilizer"},
    {0x26, "Szyberdach"},
    {0x27, "Wyświetlacz centralny - tylny"},
    {0x28, "Tylna klimatyzacja"},
    {0x29, "Sterowanie lewym reflektorem"},
    {0x2D, "System Intercom"},
    {0x2E, "Odtwarzacz multimedialny 3"},
    {0x2F, "Cyfrowa telewizja"},
    {0x31, "Inny silnik"},
    {0x32, "Blokada dyferencjału"},
    {0x34, "System poziomowania"},
    {0x35, "Centralny zamek"},
    {0x36, "Fotel kierowcy"},
    {0x37, "Nawigacja"},
    {0x38, "Otwierany dach"},
    {0x39, "Sterowanie prawym reflektorem", "Sterowanie prawym reflektorem "},
    {0x3C, "System zmiany pasa ruchu", "Zmiana pasa ruchu"},
    {0x3D, "Specjalne funkcje"},
    {0x3E, "Odtwarzacz multimedialny 4"},
    {0x41, "Pompa wtryskowa - diesel"},
    {0x42, "Drzwi kierowcy"},
    {0x43, "Wspomaganie hamowania"},
    {0x44, "Wspomaganie kierownicy"},
    {0x45, "Alarm wewnętrzny"},
    {0x46, "Moduł komfortu"},
    {0x47, "Nagłośnienie"},
    {0x48, "Lewe tylne siedzenie", "Lewe tylne siedzenie  "},
    {0x49, "Automatyczny włącznik świateł"},
    {0x4C, "Ciśnienie w oponach 2"},
    {0x4D, "Transfer danych"},
    {0x4E, "Moduł kontrolny, prawy tył"},
    {0x4F, "Liczniki 2"},
    {0x51, "Napęd elektryczny"},
    {0x52, "Przednie drzwi pasażera"},
    {0x53, "Ręczny hamulec elektryczny EPB"},
    {0x54, "Tylny spoiler"},
    {0x55, "Reflektory"},
    {0x56, "Radio"},
    {0x57, "Telewizor"},
    {0x58, "Dodatkowy zbiornik paliwa"},
    {0x59, "System bezpiecz. holowania"},
    {0x5C, "Utrzymanie pasa ruchu"},
    {0x5E, "Moduł kontrolny, lewy tył"},
    {0x61, "Kontroler akumulatora"},
    {0x62, "Lewe tylne drzwi"},
    {0x63, "Pomoc przy wsiad, lewa strona"},
    {0x64, "Stabilizatory"},
    {0x65, "Ciśnienie w oponach"},
    {0x66, "Pamięć siedzeń i lusterek"},
    {0x67, "Sterowanie głosem"},
    {0x68, "Wycieraczki szyb"},
    {0x69, "Funkcja przyczepy"},
    {0x6C, "Kamera cofania"},
    {0x6E, "Moduł kontrolny dachu"},
    {0x6F, "Moduł komfortu 2"},
    {0x71, "Ładowanie akumulatora"},
    {0x72, "Prawe tylne drzwi"},
    {0x73, "Pomoc przy wsiad, prawa strona"},
    {0x74, "Kontrola zawieszenia"},
    {0x75, "System bezpieczeństwa"},
    {0x76, "Kontrola parkowania"},
    {0x77, "Telefon"},
    {0x78, "Przesuwane drzwi"},
    {0x7D, "Dodatkowe podgrzewanie"},
    {0x7E, "Tablica rozdzielcza"},
    {0x91, "LT3 Silnik"},
    {0x93, "LT3 Immobilizer"},
    {0x9A, "LT3 Centralny zamek"},
}};

}  // namespace

// The span views the static table in its address order.
std::span<const ControlUnitEntry> controlUnitEntries() {
    return kEntries;
}

std::string_view controlUnitName(uint8_t address) {
    // lower_bound finds the first entry whose address is not below the one sought. For example,
    // 0x1A, which the table lacks, lands on 0x1B, the address check fails and "-" is returned. Any
    // address above 0x9A reaches the end of the table and also gives "-".
    const auto entry = std::ranges::lower_bound(kEntries, address, {}, &ControlUnitEntry::address);
    if (entry == kEntries.end() || entry->address != address) return "-";
    // The view refers to a string literal of the constant table, so it stays valid for the whole
    // run.
    return entry->catalogueName;
}

// The address becomes two upper-case hex digits, high nibble first, followed by " - " and
// listName(). For example, 0x05 gives "05 - " and 0x9A gives "9A - ".
std::string selectionListItem(const ControlUnitEntry& entry) {
    constexpr std::string_view kHexDigits = "0123456789ABCDEF";
    // A uint8_t shifted right by four is at most 15, so both indexes stay inside the sixteen
    // digits.
    std::string item{kHexDigits[entry.address >> 4], kHexDigits[entry.address & 0xF]};
    return item.append(" - ").append(entry.listName());
}

}  // namespace hd
