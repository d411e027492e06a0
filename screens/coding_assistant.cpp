/*
 * Edits a long coding, held as hex text, byte by byte. editCoding remembers the caller's entry and
 * shows the window modally; each showing lays out the controls, splits the entry's text into
 * two-digit byte fields and looks for the unit's default description file. Selecting a byte, by
 * focus, arrow keys or after a file is loaded, rebuilds the bit panel: a check box per bit, or the
 * described bit and drop-down rows. Each tick or pick rewrites the selected byte's field, joins
 * all fields back into Edit and refreshes every row. "Ok" copies Edit into the entry, which is
 * only known while editCoding runs.
 */
#include "screens/coding_assistant.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QKeyEvent>
#include <algorithm>

#include "config/file_locations.h"
#include "data/label_files.h"
#include "dispatch/dispatch_actions.h"
#include "dispatch/event_loop_wait.h"
#include "dispatch/session_context.h"
#include "screens/kit/coding_entry.h"
#include "screens/kit/full_screen.h"
#include "screens/kit/screen_fields.h"
#include "screens/kit/small_dialog.h"
#include "shell/file_dialog.h"
#include "shell/message_box.h"
#include "shell/screen_controls.h"
#include "shell/screen_library.h"

namespace hd {
namespace {

const QColor kFillBottom(200, 212, 226);
const QColor kText(24, 32, 44);
const QColor kTitle(30, 70, 120);
// The selected byte's digits are drawn in this red; every other field is black.
const QColor kSelectedDigits(220, 0, 0);

// The 800 x 600 design; every figure is scaled with the window's width.
constexpr int kDesignWidth = 700;
constexpr int kDesignHeight = 400;
// Each placement is left, top, width, height and font size in design units, scaled to the window
// by placeScaled.
constexpr ControlPlacement kTitlePlacement{0, 10, 700, 28, 15};
constexpr ControlPlacement kByteCount{8, 44, 300, 20, 10};
constexpr ControlPlacement kCoding{8, 70, 684, 26, 10};
// The byte fields lie at y = 109 in the assistant, 20 apart, in a strip that
// scrolls sideways when they do not fit.
constexpr ControlPlacement kByteStrip{0, 105, 700, 44, 0};
// Byte field i starts 8 + 20·i units from the strip's left, so the 20-unit fields touch; byte 3,
// for example, starts at 68.
constexpr int kByteFieldsTop = 4;
constexpr int kByteFieldPitch = 20;
constexpr int kByteFieldsLeft = 8;
constexpr int kByteFieldSize = 20;
constexpr int kRowFont = 8;
constexpr ControlPlacement kSelectedByte{8, 152, 70, 22, 10};
constexpr ControlPlacement kBinaryCaption{90, 152, 70, 22, 10};
constexpr ControlPlacement kBinary{160, 152, 90, 22, 10};
constexpr ControlPlacement kFileName{270, 152, 422, 22, 10};
constexpr ControlPlacement kBitPanel{8, 180, 684, 166, 0};
constexpr ControlPlacement kLoad{8, 354, 170, 36, 11};
constexpr ControlPlacement kOk{392, 354, 140, 36, 11};
constexpr ControlPlacement kCancel{548, 354, 140, 36, 11};
// The rows of the bit panel: a check box row, and a drop-down row.
constexpr int kBitRowPitch = 19;
constexpr int kBitLabelWidth = 27;
constexpr int kDefaultBoxWidth = 400;
constexpr int kDescribedBoxWidth = 570;
constexpr int kFieldRowPitch = 25;
constexpr int kFieldLabelWidth = 40;
constexpr int kFieldListWidth = 200;
constexpr int kFieldListHeight = 22;
// The two halves of a byte, which the drop-down rows take in turn.
constexpr uint8_t kLowHalf = 0x0F;
constexpr uint8_t kHighHalf = 0xF0;

// Both the Text and WindowText roles are set, so the colour shows in line edits and in labels
// alike.
void setTextColour(QWidget& control, const QColor& colour) {
    QPalette palette = control.palette();
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::WindowText, colour);
    control.setPalette(palette);
}

QLineEdit* makeReadOnlyField(const QString& name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setReadOnly(true);
    field->setFont(QFont(QStringLiteral("Arial")));
    return field;
}

// A scroll area whose content is a plain widget that the rows are placed on.
QScrollArea* makeScrollingHolder(const QString& name, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setObjectName(name);
    area->setFrameShape(QFrame::NoFrame);
    // The scroll area does not resize its content widget, so the rows' holder keeps the size that
    // is given to it later, and the area scrolls over it.
    area->setWidget(new QWidget);
    // Both fills are off so that the dialog's own painted fill shows behind the rows.
    area->widget()->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    return area;
}

// Upper case and padded to two digits: 10 gives "0A".
QString twoHexDigits(uint8_t value) {
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

// Eight binary digits, most significant first: 5 gives "00000101".
QString binaryDigits(uint8_t value) {
    return QStringLiteral("%1").arg(value, 8, 2, QLatin1Char('0'));
}

QString utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TForm_Pomocnik::TForm_Pomocnik()
    : Label3(makeLabel(QStringLiteral("Label3"), QStringLiteral("Pomocnik kodowania"), this,
                       {.colour = kTitle, .alignment = Qt::AlignCenter})),
      Label1(makeLabel(QStringLiteral("Label1"), QStringLiteral("Ilość bajtów:"), this,
                       {.colour = kText})),
      Edit(makeReadOnlyField(QStringLiteral("Edit"), this)),
      SB_BAJTY(makeScrollingHolder(QStringLiteral("SB_BAJTY"), this)),
      Edit_Bajt(makeReadOnlyField(QStringLiteral("Edit_Bajt"), this)),
      Label2(makeLabel(QStringLiteral("Label2"), QStringLiteral("Binarnie:"), this,
                       {.colour = kText})),
      Edit_Binarnie(makeReadOnlyField(QStringLiteral("Edit_Binarnie"), this)),
      L_PLIK(makeLabel(QStringLiteral("L_PLIK"), QStringLiteral("Plik:"), this,
                       {.colour = kText, .bold = false})),
      Panel_Bity(makeScrollingHolder(QStringLiteral("Panel_Bity"), this)),
      B_WCZYTAJ(new ShapeButton(QStringLiteral("B_WCZYTAJ"), QStringLiteral("Wczytaj plik"), this)),
      B_OK(new ShapeButton(QStringLiteral("B_OK"), QStringLiteral("Ok"), this)),
      B_ANULUJ(new ShapeButton(QStringLiteral("B_ANULUJ"), QStringLiteral("Anuluj"), this)) {
    setObjectName(QStringLiteral("Form_Pomocnik"));
    setWindowTitle(QStringLiteral("Pomocnik kodowania"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // The byte strip scrolls only sideways and the bit panel only downwards.
    SB_BAJTY->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Panel_Bity->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(B_WCZYTAJ, &QAbstractButton::clicked, this, &TForm_Pomocnik::B_WCZYTAJClick);
    connect(B_OK, &QAbstractButton::clicked, this, &TForm_Pomocnik::B_OKClick);
    connect(B_ANULUJ, &QAbstractButton::clicked, this, &TForm_Pomocnik::B_ANULUJClick);
}

// showModalAndWait returns only after the window has closed; entry_ is then cleared, so a showing
// without editCoding starts from an empty coding.
void TForm_Pomocnik::editCoding(QLineEdit& entry) {
    entry_ = &entry;
    showModalAndWait(*this);
    entry_ = nullptr;
}

// Built afresh from bitRows_ on each call; the pointers hold only until the next buildRows deletes
// the rows.
std::vector<QCheckBox*> TForm_Pomocnik::bitBoxes() const {
    std::vector<QCheckBox*> boxes;
    for (const BitRow& row : bitRows_)
        boxes.push_back(row.box);
    return boxes;
}

std::vector<QComboBox*> TForm_Pomocnik::fieldLists() const {
    std::vector<QComboBox*> lists;
    for (const FieldRow& row : fieldRows_)
        lists.push_back(row.list);
    return lists;
}

void TForm_Pomocnik::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A show from the window system keeps the current byte and rows; only a show issued by the
    // program runs FormShow.
    if (event->spontaneous()) return;
    setVisibleFlag(true);
    FormShow();
    raise();
    activateWindow();
}

void TForm_Pomocnik::closeEvent(QCloseEvent* event) {
    setVisibleFlag(false);
    QWidget::closeEvent(event);
}

void TForm_Pomocnik::paintEvent(QPaintEvent*) {
    paintDialogFill(*this, kFillBottom);
}

void TForm_Pomocnik::applyLayout() {
    // The window gets a fixed size scaled from the 700 x 400 design, recomputed on each showing.
    setFixedSize(scaledToWindow(QSize(kDesignWidth, kDesignHeight)));
    const std::pair<QWidget*, ControlPlacement> placements[] = {
        {Label3, kTitlePlacement},
        {Label1, kByteCount},
        {Edit, kCoding},
        {SB_BAJTY, kByteStrip},
        {Edit_Bajt, kSelectedByte},
        {Label2, kBinaryCaption},
        {Edit_Binarnie, kBinary},
        {L_PLIK, kFileName},
        {Panel_Bity, kBitPanel},
        {B_WCZYTAJ, kLoad},
        {B_OK, kOk},
        {B_ANULUJ, kCancel},
    };
    for (const auto& [control, placement] : placements)
        placeScaled(*control, placement);
    for (ShapeButton* button : {B_WCZYTAJ, B_OK, B_ANULUJ})
        button->setFace(screenPicture(slot::kSettingsDialogButton));
    centreOnMainScreen(*this);
}

// Each showing starts from the coding screen's entry and looks only for the
// default description file of the unit.
void TForm_Pomocnik::FormShow() {
    applyLayout();
    QString coding = entry_ ? entry_->text().trimmed() : QString();
    // An odd count of digits is padded with a trailing 0: "ABC" becomes "ABC0", which is two
    // bytes.
    if (coding.size() % 2 != 0) coding += QLatin1Char('0');
    const size_t byteCount = static_cast<size_t>(coding.size() / 2);
    Label1->setText(QString::number(byteCount) + QStringLiteral(" bajtów"));
    Edit->setText(coding);
    createByteFields(coding);
    // The rows and description of an earlier showing are dropped before a byte is selected, so
    // selectByte builds rows without the old file.
    removeRows();
    description_ = {};
    L_PLIK->clear();
    // With an empty coding no byte is selected and the bit panel stays empty.
    if (byteCount != 0) selectByte(0);
    // The file is looked up from the part number on the function menu's panel and a name built
    // from the byte count and kLongCodingSuffix, e.g. 6 bytes gives "6" followed by the suffix;
    // without the menu no file is loaded.
    const auto* menu =
        findScreen<FunctionMenuTarget>(sessionContext().screens(), ScreenRole::FunctionMenu);
    if (!menu) return;
    const auto file = labelFilePath(menu->panelText(MenuPanel::PartNumber).toStdString(),
                                    std::to_string(byteCount) + std::string(kLongCodingSuffix),
                                    fileLocations().readOnlyFolder());
    // When no file is found, the rows already built for byte 0 stay.
    if (file) loadDescription(*file);
}

void TForm_Pomocnik::createByteFields(const QString& coding) {
    // Old fields are deleted first; the event filter installed on each new field sends its focus
    // and key events to eventFilter.
    for (QLineEdit* field : byteFields_)
        delete field;
    byteFields_.clear();
    QWidget* strip = SB_BAJTY->widget();
    const size_t count = static_cast<size_t>(coding.size() / 2);
    for (size_t index = 0; index < count; ++index) {
        QLineEdit* field =
            makeReadOnlyField(QStringLiteral("Bajt") + QString::number(index), strip);
        // Field i shows digits 2i and 2i + 1 of the coding.
        field->setText(coding.mid(static_cast<qsizetype>(index) * 2, 2));
        field->setAlignment(Qt::AlignCenter);
        // A thin edge instead of the frame, which leaves no room for the digits.
        field->setStyleSheet(
            QStringLiteral("QLineEdit { border: 1px solid #8a9bb0; padding: 0; }"));
        const int left = kByteFieldsLeft + static_cast<int>(index) * kByteFieldPitch;
        placeScaled(*field, {left, kByteFieldsTop, kByteFieldSize, kByteFieldSize, kRowFont});
        field->installEventFilter(this);
        field->show();
        byteFields_.push_back(field);
    }
    // The strip is sized to the fields plus a margin on each side: 10 bytes give 16 + 200 = 216
    // units wide and 28 high, and the area scrolls sideways once that exceeds its 700 units.
    const int width = kByteFieldsLeft * 2 + static_cast<int>(count) * kByteFieldPitch;
    strip->resize(scaledToWindow(QSize(width, kByteFieldsTop * 2 + kByteFieldSize)));
    // The tab order is the order of the bytes, as they were created.
}

void TForm_Pomocnik::B_WCZYTAJClick() {
    const QString file = chooseFile({
        .kind = FileDialogRequest::Kind::Open,
        .title = QStringLiteral("Wczytaj plik"),
        .folder =
            QString::fromStdString((fileLocations().readOnlyFolder() / kLabelFolder).string()),
        .filter = QStringLiteral("pliki długiego kodowania (*.lc)"),
        .defaultSuffix = {},
    });
    // Cancelling the dialog gives an empty name, which leaves the description as it was.
    if (!file.isEmpty()) loadDescription(file.toStdString());
}

void TForm_Pomocnik::loadDescription(const std::filesystem::path& file) {
    description_ = LongCodingDescription::read(file);
    // The file name is shown whatever the read gave.
    L_PLIK->setText(QStringLiteral("Plik: ") + QString::fromStdString(file.filename().string()));
    // Reselecting byte 0 rebuilds its rows from the new description.
    if (!byteFields_.empty()) selectByte(0);
    // Its default rows are shown already, as for a file that cannot be read.
    if (description_.tooLarge())
        showMessage(kMessageCaption,
                    QStringLiteral("Plik jest za duży jak na plik długiego kodowania i nie został "
                                   "wczytany:\n%1")
                        .arg(QString::fromStdString(file.string())),
                    QMessageBox::Warning);
}

// A coding too long to send goes back to no screen.
void TForm_Pomocnik::B_OKClick() {
    // longCodingFits decides whether the coding may be sent; when it does not fit, the entry keeps
    // its text and the window stays open.
    if (!longCodingFits(Edit->text())) return;
    if (entry_) entry_->setText(Edit->text());
    close();
}

// Click and Tab select the byte whose field gets the focus; the arrows move
// to the next or previous byte, round from the last to the first.
bool TForm_Pomocnik::eventFilter(QObject* watched, QEvent* event) {
    // Events of other objects go to the base filter. Up and Down are consumed so the field never
    // gets them: with 4 bytes, Down on byte 3 gives (3 + 1) % 4 = 0, and Up on byte 0 gives (0 + 4
    // - 1) % 4 = 3.
    const auto field = std::ranges::find(byteFields_, watched);
    if (field == byteFields_.end()) return QWidget::eventFilter(watched, event);
    const size_t index = static_cast<size_t>(field - byteFields_.begin());
    const size_t count = byteFields_.size();
    // The index check stops the focus that selectByte itself sets from selecting the byte again;
    // the event still passes on to the field.
    if (event->type() == QEvent::FocusIn && index != selected_) {
        selectByte(index);
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down) {
            selectByte((index + 1) % count);
            return true;
        }
        if (key == Qt::Key_Up) {
            selectByte((index + count - 1) % count);
            return true;
        }
    }
    return false;
}

// index must be below the field count. The rows are rebuilt for the new byte before
// showSelectedByte sets their ticks and items.
void TForm_Pomocnik::selectByte(size_t index) {
    selected_ = index;
    for (size_t i = 0; i < byteFields_.size(); ++i)
        setTextColour(*byteFields_[i], i == index ? kSelectedDigits : Qt::black);
    QLineEdit* field = byteFields_[index];
    Edit_Bajt->setText(QStringLiteral("Bajt ") + QString::number(index));
    field->setFocus();
    SB_BAJTY->ensureWidgetVisible(field);
    buildRows();
    showSelectedByte();
}

uint8_t TForm_Pomocnik::selectedValue() const {
    bool ok = false;
    // Reads the field's two hex digits; text that does not parse as hex gives 0.
    const uint value = byteFields_[selected_]->text().toUInt(&ok, 16);
    return ok && value <= 0xFF ? static_cast<uint8_t>(value) : 0;
}

void TForm_Pomocnik::removeRows() {
    // Deleting every label, box and list of the panel and forgetting their rows lets the next rows
    // start again at the top.
    for (QWidget* widget : rowWidgets_)
        delete widget;
    rowWidgets_.clear();
    bitRows_.clear();
    fieldRows_.clear();
    nextRowTop_ = 0;
}

// The rows of the description file when one has been read, else a row for
// each bit.
void TForm_Pomocnik::buildRows() {
    removeRows();
    if (description_.describesAnything()) {
        for (const LongCodingRow& row : description_.rowsOf(selected_)) {
            if (row.kind == LongCodingRow::Kind::Bit)
                addBitRow(row.bit, utf8(row.name), utf8(row.description), kDescribedBoxWidth);
            else
                addFieldRow(row);
        }
    } else {
        // The default rows: bits 0 to 7, top down, each labelled with its number and with a blank
        // description.
        for (uint8_t bit = 0; bit < 8; ++bit)
            addBitRow(bit, QString::number(bit), QStringLiteral(" "), kDefaultBoxWidth);
    }
    // The content is as wide as a described bit row and as high as the rows placed, so the panel
    // scrolls down once they exceed its 166 units.
    Panel_Bity->widget()->resize(
        scaledToWindow(QSize(kBitLabelWidth + kDescribedBoxWidth, nextRowTop_)));
}

void TForm_Pomocnik::addBitRow(uint8_t bit, const QString& name, const QString& description,
                               int width) {
    QWidget* holder = Panel_Bity->widget();
    QLabel* label =
        makeLabel(QStringLiteral("L_BIT") + QString::number(rowWidgets_.size()),
                  QStringLiteral("Bit ") + name, holder, {.colour = kText, .bold = false});
    placeScaled(*label, {0, nextRowTop_, kBitLabelWidth, kBitRowPitch, kRowFont});
    auto* box = new QCheckBox(description, holder);
    box->setObjectName(QStringLiteral("CB_BIT") + QString::number(bitRows_.size()));
    placeScaled(*box, {kBitLabelWidth, nextRowTop_, width, kBitRowPitch, kRowFont});
    // The mask holds only this bit, e.g. bit 5 gives 0x20; ticking sets that bit, unticking clears
    // it, and the other bits stay.
    const auto mask = static_cast<uint8_t>(1u << bit);
    // clicked comes only from the user and not from setChecked, so showSelectedByte's updates do
    // not write back into the byte.
    connect(box, &QCheckBox::clicked, this,
            [this, mask](bool ticked) { changeSelectedByte(mask, ticked ? mask : 0); });
    nextRowTop_ += kBitRowPitch;
    rowWidgets_.insert(rowWidgets_.end(), {label, box});
    bitRows_.push_back({box, bit});
    label->show();
    box->show();
}

// The first drop-down of a byte sets its low half, the second its high half;
// further ones take the halves in turn.
void TForm_Pomocnik::addFieldRow(const LongCodingRow& row) {
    QWidget* holder = Panel_Bity->widget();
    QLabel* label = makeLabel(QStringLiteral("L_BIT") + QString::number(rowWidgets_.size()),
                              QStringLiteral("Bit ") + utf8(row.name), holder,
                              {.colour = kText, .bold = false});
    placeScaled(*label, {0, nextRowTop_, kFieldLabelWidth, kFieldListHeight, kRowFont});
    auto* list = new QComboBox(holder);
    list->setObjectName(QStringLiteral("CB_POLE") + QString::number(fieldRows_.size()));
    placeScaled(*list,
                {kFieldLabelWidth, nextRowTop_, kFieldListWidth, kFieldListHeight, kRowFont});
    for (const LongCodingItem& item : row.items)
        list->addItem(utf8(item.text), item.value);
    // The pop-up is widened to its longest item plus a tenth of the box's width.
    list->view()->setMinimumWidth(list->view()->sizeHintForColumn(0) + list->width() / 10);
    // The half follows the count of drop-downs so far: the first and third get 0x0F, the second
    // 0xF0.
    const uint8_t mask = fieldRows_.size() % 2 == 0 ? kLowHalf : kHighHalf;
    // activated comes only from the user's choice, not from setCurrentIndex. The item's value is
    // cut to this half, so 0x35 on the high-half list sets 0x30.
    connect(list, &QComboBox::activated, this, [this, list, mask](int item) {
        changeSelectedByte(mask, static_cast<uint8_t>(list->itemData(item).toUInt() & mask));
    });
    nextRowTop_ += kFieldRowPitch;
    rowWidgets_.insert(rowWidgets_.end(), {label, list});
    fieldRows_.push_back({list, mask});
    label->show();
    list->show();
}

void TForm_Pomocnik::changeSelectedByte(uint8_t mask, uint8_t bits) {
    // Byte 0xA5 with mask 0x0F and bits 0x03 gives (0xA5 & 0xF0) | 0x03 = 0xA3.
    const auto value = static_cast<uint8_t>((selectedValue() & ~mask) | (bits & mask));
    byteFields_[selected_]->setText(twoHexDigits(value));
    // The coding is joined again from all fields, so Edit always matches them.
    QString coding;
    for (const QLineEdit* field : byteFields_)
        coding += field->text();
    Edit->setText(coding);
    showSelectedByte();
    // The focus goes back from the row's control to the byte field, so the arrow keys keep
    // working.
    byteFields_[selected_]->setFocus();
}

// Every row shows the byte as it is now: ticked bits in bold, and in each
// drop-down the item of its half (none when no item has that value).
void TForm_Pomocnik::showSelectedByte() {
    const uint8_t value = selectedValue();
    Edit_Binarnie->setText(binaryDigits(value));
    for (const BitRow& row : bitRows_) {
        // Bit n is ticked when (value >> n) & 1 is set: 0xA3 ticks bits 0, 1, 5 and 7.
        const bool ticked = (value >> row.bit & 1) != 0;
        row.box->setChecked(ticked);
        QFont font = row.box->font();
        font.setBold(ticked);
        row.box->setFont(font);
    }
    for (const FieldRow& row : fieldRows_)
        row.list->setCurrentIndex(row.list->findData(static_cast<uint>(value & row.mask)));
}

}  // namespace hd
