/*
 * Lines of a help entry are parsed with parseHelpLine and drawn at a running cursor: page_ picks
 * the page and y_ is the height on it. Each HelpPage only records its texts and pictures, and its
 * paintEvent draws those that meet the exposed rectangle. HelpArea grows the current page as the
 * cursor nears its bottom. Once a page passes kPageLimit it shows the next one, and stackPages
 * lays the visible pages one under another inside the scrolled widget. All pages share one picture
 * holder, so an image file is loaded at most once until the holder is emptied.
 */
#include "help/help_area.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include "shell/layout.h"

namespace hd {
namespace {

constexpr int kTextLeft = 4;
constexpr int kPictureLeft = 30;
constexpr int kLineHeight = 16;
// The height that reset gives the hidden pages; only the first page starts at kFirstPageHeight.
constexpr int kHiddenPageHeight = 50;
// How far below the cursor a page's bottom is moved when a line would reach it.
constexpr int kGrowth = 300;
constexpr int kBelowPicture = 30;
constexpr int kHeadingDrop = 3;

}  // namespace

QFont helpFont(HelpStyle style) {
    QFont font(QStringLiteral("Courier"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(fontPixels(style == HelpStyle::Heading ? 12 : 10));
    // Every style but Plain is bold; only Heading is underlined and 12 pixels rather than 10
    // before scaling.
    font.setBold(style != HelpStyle::Plain);
    font.setUnderline(style == HelpStyle::Heading);
    return font;
}

QColor helpColour(HelpStyle style) {
    switch (style) {
        case HelpStyle::Red:
            return {210, 0, 0};
        case HelpStyle::Heading:
            return {0, 0, 170};
        default:
            return Qt::black;
    }
}

HelpPage::HelpPage(const QString& objectName, PictureHolder& holder, QWidget* parent)
    : QWidget(parent), holder_(holder) {
    setObjectName(objectName);
    // paintEvent fills the whole exposed rectangle itself, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void HelpPage::clear() {
    texts_.clear();
    pictures_.clear();
    update();
}

void HelpPage::drawText(QPoint at, const QString& text, HelpStyle style) {
    texts_.push_back({at, text, style});
    update();
}

void HelpPage::drawPicture(QPoint at, QSize size, const QString& file) {
    pictures_.push_back({at, size, file});
    update();
}

void HelpPage::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect exposed = event->rect();
    painter.fillRect(exposed, kHelpBackground);
    for (const Picture& picture : pictures_) {
        // A picture outside the exposed rectangle is skipped, so its file is not read until it
        // scrolls into view.
        if (!exposed.intersects(QRect(picture.at, picture.size))) continue;
        auto held = holder_.find(picture.file);
        // A file that fails to load is still held, as a null image that draws nothing, and is not
        // tried again until the holder is emptied.
        if (held == holder_.end()) held = holder_.insert(picture.file, QImage(picture.file));
        painter.drawImage(picture.at, *held);
    }
    for (const Text& text : texts_) {
        // A text is treated as reaching at most two line heights below its point; that is a rough
        // bound for its glyphs.
        if (text.at.y() > exposed.bottom() || text.at.y() + 2 * kLineHeight < exposed.top())
            continue;
        const QFont font = helpFont(text.style);
        painter.setFont(font);
        painter.setPen(helpColour(text.style));
        // drawText places the baseline, so adding the ascent makes `at` the top of the text.
        painter.drawText(text.at + QPoint(0, QFontMetrics(font).ascent()), text.text);
    }
}

HelpArea::HelpArea(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("ScrollBox"));
    auto* stack = new QWidget;
    stack->setObjectName(QStringLiteral("Pages"));
    for (size_t i = 0; i < pages.size(); ++i)
        pages[i] = new HelpPage(i == 0 ? QStringLiteral("Image") : QStringLiteral("Image%1").arg(i),
                                holder_, stack);
    setWidget(stack);
    QPalette grey = viewport()->palette();
    grey.setColor(QPalette::Window, kHelpBackground);
    viewport()->setPalette(grey);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    reset();
}

void HelpArea::reset() {
    for (HelpPage* page : pages) {
        page->clear();
        page->setGeometry(0, 0, page->width(), kHiddenPageHeight);
        page->setVisible(page == pages.front());
    }
    pages.front()->resize(pages.front()->width(), kFirstPageHeight);
    page_ = 0;
    y_ = 1;
    stackPages();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

void HelpArea::stackPages() {
    const int width = viewport()->width();
    int top = 0;
    for (HelpPage* page : pages) {
        // Hidden pages take no room, and pages are only ever shown in order. For example, visible
        // pages of 429 and 350 pixels put the second at 429 and make the stack 779 high.
        if (!page->isVisibleTo(widget())) continue;
        page->setGeometry(0, top, width, page->height());
        top += page->height();
    }
    widget()->resize(width, top);
}

void HelpArea::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    stackPages();
}

void HelpArea::setPageHeight(int height) {
    pages[page_]->resize(pages[page_]->width(), height);
    stackPages();
}

bool HelpArea::drawLine(const std::string& line, const std::filesystem::path& pictureFolder) {
    if (page_ == pages.size()) return false;
    const HelpLine parsed = parseHelpLine(line);
    if (parsed.picture)
        drawPictureLine(*parsed.picture, pictureFolder);
    else
        drawParts(parsed);

    const int height = pages[page_]->height();
    // For example, with a height of 429 and y_ at 420, 420 + 16 reaches 429, so the page becomes
    // 720 high.
    if (y_ + kLineHeight >= height) setPageHeight(y_ + kGrowth);
    // The line that pushes a page past the limit stays on that page; only the next line goes on
    // the following page.
    if (pages[page_]->height() <= kPageLimit) return true;
    // When the seventh page overflows, page_ becomes 7. From then on every call returns false at
    // once, until reset.
    if (++page_ == pages.size()) return false;
    pages[page_]->show();
    y_ = 1;
    stackPages();
    return true;
}

void HelpArea::drawParts(const HelpLine& line) {
    int x = kTextLeft;
    for (const HelpTextPart& part : line.parts) {
        // The drop is added to y_ for good, so it shifts this part, the rest of the line and every
        // later line.
        if (part.style == HelpStyle::Heading) y_ += kHeadingDrop;
        const QString text = QString::fromStdString(part.text);
        // Marked parts stand a pixel higher than the plain text beside them.
        pages[page_]->drawText({x, line.marked && part.style != HelpStyle::Plain ? y_ - 1 : y_},
                               text, part.style);
        // Each part is measured in its own font, so mixed styles sit end to end.
        x += QFontMetrics(helpFont(part.style)).horizontalAdvance(text);
    }
    y_ += kLineHeight;
}

void HelpArea::drawPictureLine(const std::string& name,
                               const std::filesystem::path& pictureFolder) {
    // The size is enough to go on drawing; the picture is read when in view.
    QString file;
    QSize size;
    if (const auto picture = helpPictureFile(pictureFolder, name)) {
        file = QString::fromStdString(picture->string());
        QImageReader reader(file);
        if (reader.canRead()) size = reader.size();
    }
    // When no picture file is found or its size cannot be read, there is a beep, and a plain line
    // with kMissingPictureText takes the picture's place.
    if (size.isEmpty()) {
        QApplication::beep();
        drawParts({std::nullopt, {{HelpStyle::Plain, kMissingPictureText.toStdString()}}, false});
        return;
    }
    pages[page_]->drawPicture({kPictureLeft, y_}, size, file);
    y_ += size.height();
    // The page only grows, keeping at least 30 pixels below the picture. For example, a picture
    // ending at 600 on a 429 page makes it 630 high.
    setPageHeight(std::max(pages[page_]->height(), y_ + kBelowPicture));
}

}  // namespace hd
