/*
 * Shows six combo boxes that narrow each other through HelpIndex queries, then draws the chosen
 * entry into a HelpArea. Each choice is recorded in chosen_ and chosenValues_, both indexed by
 * HelpColumn through indexOf. When all six are chosen, B_POKAZ is enabled. B_POKAZClick builds the
 * heading and topic marker from the lists, opens the make's content file and passes each line read
 * by readHelpEntry to HelpArea::drawLine. The index is opened in the constructor and opened again
 * on showing if it had failed.
 */
#include "help/help_screen.h"

#include <QCollator>
#include <fstream>

#include "config/file_locations.h"
#include "help/help_area.h"
#include "help/help_index.h"
#include "screens/kit/screen_fields.h"
#include "shell/message_box.h"
#include "shell/screen_controls.h"
#include "shell/screen_library.h"

namespace hd {
namespace {

const QString kPleaseWait = QStringLiteral("Proszę czekać ...");
const QString kPreparing = QStringLiteral("Trwa przygotowanie pomocy ...");
const QColor kInfoGrey(128, 128, 128);

// kFilters and filter() are both indexed by the enum's value through indexOf, so their entries
// must follow HelpColumn's order.
constexpr std::array kColumns{HelpColumn::Make, HelpColumn::Model,  HelpColumn::Year,
                              HelpColumn::Unit, HelpColumn::Engine, HelpColumn::Topic};

struct FilterDesign {
    const char* box;
    const char* caption;
    int rowsShown;
    ControlPlacement place;  // of the list; its caption lies right above it
};

// By HelpColumn, in the 800 x 600 design.
constexpr int kCaptionHeight = 18;
constexpr int kCaptionFont = 10;
constexpr std::array<FilterDesign, 6> kFilters{{
    {"MarkaBox", "Marka", 20, {20, 64, 150, 26, 11}},
    {"ModelBox", "Model", 20, {182, 64, 170, 26, 11}},
    {"RocznikBox", "Rocznik", 20, {364, 64, 100, 26, 11}},
    {"SterBox", "Sterownik", 20, {20, 114, 200, 26, 11}},
    {"SilnikBox", "Silnik", 33, {476, 64, 164, 26, 11}},
    {"TematBox", "Temat pomocy", 30, {232, 114, 408, 26, 11}},
}};
constexpr ControlPlacement kTitle{20, 8, 600, 30, 16};
constexpr ControlPlacement kExit{656, 8, 124, 34, 12};
constexpr ControlPlacement kShow{656, 58, 124, 34, 12};
constexpr ControlPlacement kReset{656, 106, 124, 34, 12};
constexpr ControlPlacement kHeading{20, 148, 760, 22, 12};
constexpr ControlPlacement kArea{20, 174, 760, 412, 10};  // its entries set their own fonts
constexpr ControlPlacement kInfo{250, 350, 300, 40, 12};

size_t indexOf(HelpColumn column) {
    return static_cast<size_t>(column);
}

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The list sorts its items; nothing is chosen in it.
void setItems(QComboBox& box, QStringList items) {
    // Items are ordered by Polish collation, ignoring case. The current index -1 means
    // filterChanged ignores the list until the user picks an item.
    QCollator collator(QLocale(QLocale::Polish));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(items.begin(), items.end(), collator);
    box.clear();
    box.addItems(items);
    box.setCurrentIndex(-1);
}

}  // namespace

TForm_Pomoc::TForm_Pomoc()
    : FullScreen(QStringLiteral("Form_Pomoc"), QStringLiteral("Pomoc")),
      Title(makeLabel(QStringLiteral("Title"), QStringLiteral("Pomoc programu Harmodyne 6.0"),
                      Panel, {.colour = kHeadingColour})),
      MarkaBox(new QComboBox(Panel)),
      ModelBox(new QComboBox(Panel)),
      RocznikBox(new QComboBox(Panel)),
      SterBox(new QComboBox(Panel)),
      SilnikBox(new QComboBox(Panel)),
      TematBox(new QComboBox(Panel)),
      B_POKAZ(new ShapeButton(QStringLiteral("B_POKAZ"), QStringLiteral("Pokaż pomoc"), Panel)),
      B_RESET(new ShapeButton(QStringLiteral("B_RESET"), QStringLiteral("Nowe szukanie"), Panel)),
      B_WYJDZ(new ShapeButton(QStringLiteral("B_WYJDZ"), QStringLiteral("Wyjdź"), Panel)),
      Label_Info(makeLabel(QStringLiteral("Label_Info"), {}, Panel, {.colour = kLabelColour})),
      Info(makeLabel(QStringLiteral("Info"), {}, Panel,
                     {.colour = Qt::white, .alignment = Qt::AlignCenter})),
      ScrollBox(new HelpArea(Panel)) {
    for (HelpColumn column : kColumns) {
        const FilterDesign& design = kFilters[indexOf(column)];
        QComboBox& box = filter(column);
        box.setObjectName(QString::fromLatin1(design.box));
        box.setMaxVisibleItems(design.rowsShown);
        paintAsField(box);
        Captions[indexOf(column)] =
            makeLabel(QString::fromLatin1(design.box) + QStringLiteral("Caption"),
                      fromUtf8(design.caption), Panel, {.colour = kLabelColour});
        // activated is emitted only for the user's choice, so setting the current index from code
        // does not call filterChanged again.
        connect(&box, &QComboBox::activated, this, [this, column] { filterChanged(column); });
    }
    Info->setAutoFillBackground(true);
    QPalette grey = Info->palette();
    grey.setColor(QPalette::Window, kInfoGrey);
    Info->setPalette(grey);
    Info->hide();
    B_POKAZ->setEnabled(false);
    connect(B_POKAZ, &QAbstractButton::clicked, this, &TForm_Pomoc::B_POKAZClick);
    connect(B_RESET, &QAbstractButton::clicked, this, &TForm_Pomoc::B_RESETClick);
    connect(B_WYJDZ, &QAbstractButton::clicked, this, &TForm_Pomoc::B_WYJDZClick);
    // A failed open leaves index_ holding its failure, and distinctValues then gives every list no
    // items.
    openIndex();
}

TForm_Pomoc::~TForm_Pomoc() = default;

QComboBox& TForm_Pomoc::filter(HelpColumn column) const {
    const std::array boxes{MarkaBox, ModelBox, RocznikBox, SterBox, SilnikBox, TematBox};
    return *boxes[indexOf(column)];
}

void TForm_Pomoc::openIndex() {
    index_ = std::make_unique<HelpIndex>(fileLocations().readOnlyFolder() / kHelpIndexFile);
    fillAllFilters();
}

void TForm_Pomoc::setVisible(bool visible) {
    // A database put in place since the start is opened now.
    if (visible && !index_->isOpen()) openIndex();
    // When the index still fails, the message is shown and the base setVisible is not called, so
    // the screen stays hidden.
    if (visible && !index_->isOpen()) {
        showMessage(kMessageCaption,
                    QStringLiteral("Pomoc warsztatowa jest niedostępna.\n\n") + index_->failure(),
                    QMessageBox::Critical);
        return;
    }
    FullScreen::setVisible(visible);
}

void TForm_Pomoc::applyLayout() {
    layoutFrame(slot::kHelpBackground);
    placeScaled(*Title, kTitle);
    for (HelpColumn column : kColumns) {
        const ControlPlacement& list = kFilters[indexOf(column)].place;
        placeScaled(filter(column), list);
        // The caption has the list's left edge and width and lies 18 pixels above it. For Marka,
        // the list at top 64 puts its caption at 46.
        placeScaled(*Captions[indexOf(column)], {list.left, list.top - kCaptionHeight, list.width,
                                                 kCaptionHeight, kCaptionFont});
    }
    placeButton(*B_WYJDZ, kExit, slot::kHelpButton);
    placeButton(*B_POKAZ, kShow, slot::kHelpButton);
    placeButton(*B_RESET, kReset, slot::kHelpButton);
    placeScaled(*Label_Info, kHeading);
    placeScaled(*ScrollBox, kArea);
    placeScaled(*Info, kInfo);
}

void TForm_Pomoc::FormShow() {
    applyLayout();
}

void TForm_Pomoc::FormActivate() {
    ScrollBox->setFocus();
}

void TForm_Pomoc::FormClose() {
    // The images read for the area are released when the screen closes.
    ScrollBox->emptyPictureHolder();
}

void TForm_Pomoc::showInfo(const QString& text) {
    Info->setText(text);
    Info->show();
    Info->raise();
    // Repainting at once makes the notice visible before the queries or file reading that follow.
    Info->repaint();
}

void TForm_Pomoc::fillAllFilters() {
    for (HelpColumn column : kColumns)
        setItems(filter(column), index_->distinctValues(column, {}));
}

// The other lists narrow to the values that occur with this choice and the
// earlier ones; an earlier choice keeps its single item.
void TForm_Pomoc::filterChanged(HelpColumn column) {
    const QComboBox& chosenBox = filter(column);
    // No item is chosen, for example in a list that the last narrowing left empty.
    if (chosenBox.currentIndex() < 0) return;
    showInfo(kPleaseWait);
    chosen_[indexOf(column)] = true;
    if (std::ranges::all_of(chosen_, [](bool chosen) { return chosen; })) B_POKAZ->setEnabled(true);

    // The conditions are this choice plus the stored value of every earlier choice. For example,
    // after Make and then Model are chosen, the other four lists hold only values found in rows
    // with both.
    std::vector<HelpCondition> conditions{{column, chosenBox.currentText()}};
    for (HelpColumn other : kColumns)
        if (other != column && chosen_[indexOf(other)])
            conditions.push_back({other, chosenValues_[indexOf(other)]});
    for (HelpColumn other : kColumns) {
        if (other == column) continue;
        QComboBox& box = filter(other);
        if (chosen_[indexOf(other)]) {
            // An earlier choice keeps a single item, selected, so its currentText stays available
            // to B_POKAZClick.
            setItems(box, {chosenValues_[indexOf(other)]});
            box.setCurrentIndex(0);
        } else {
            setItems(box, index_->distinctValues(other, conditions));
        }
    }
    // This is stored after the loop; the conditions above already take the value from the box.
    chosenValues_[indexOf(column)] = chosenBox.currentText();
    Info->hide();
}

void TForm_Pomoc::resetAreaAndFilters() {
    // Only the choices are cleared. The lists keep their items and B_POKAZ stays as it was, which
    // lets the same entry be shown again.
    chosen_ = {};
    chosenValues_ = {};
    ScrollBox->setFocus();
    ScrollBox->reset();
}

void TForm_Pomoc::B_RESETClick() {
    Label_Info->clear();
    showInfo(kPleaseWait);
    B_POKAZ->setEnabled(false);
    resetAreaAndFilters();
    // After a reset the lists are filled again with every value, with no conditions.
    fillAllFilters();
    Info->hide();
}

// The filter state starts over while the lists stay, so that the same entry
// can be shown again.
void TForm_Pomoc::B_POKAZClick() {
    showInfo(kPleaseWait);
    const auto text = [this](HelpColumn column) {
        return filter(column).currentText().toStdString();
    };
    const std::string heading =
        helpHeading(text(HelpColumn::Make), text(HelpColumn::Model), text(HelpColumn::Engine),
                    text(HelpColumn::Year), text(HelpColumn::Unit));
    // The topic marker, kHelpTopicPrefix followed by the topic, is what readHelpEntry is given to
    // find the entry.
    const std::string topicMarker = std::string(kHelpTopicPrefix) + text(HelpColumn::Topic);
    Label_Info->setText(QString::fromStdString(heading));
    showInfo(kPreparing);
    resetAreaAndFilters();

    const std::string_view contentFile = helpContentFileForMake(text(HelpColumn::Make));
    std::ifstream content;
    // A make with no content file gives an empty name, and that ends in the same read-error
    // message as a file that cannot be opened.
    if (!contentFile.empty())
        content.open(fileLocations().readOnlyFolder() / contentFile, std::ios::binary);
    if (!content.is_open()) {
        Info->hide();
        showMessage(QStringLiteral("Błąd"), QStringLiteral("Błąd odczytu bazy danych!"),
                    QMessageBox::Critical);
        return;
    }
    const std::filesystem::path pictures = fileLocations().readOnlyFolder() / kHelpPictureFolder;
    readHelpEntry(content, topicMarker, heading,
                  [&](const std::string& line) { return ScrollBox->drawLine(line, pictures); });
    Info->hide();
}

void TForm_Pomoc::B_WYJDZClick() {
    allowClose();
    close();
}

}  // namespace hd
