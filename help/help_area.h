#pragma once
// The help area: a scroll box holding seven stacked pictures on which an
// entry is drawn line by line, in courier on light grey. A picture grows as
// the text goes down; past 5000 pixels the drawing continues on the next one,
// and after the seventh it stops. The pictures keep what is drawn on them as
// a list of texts and images and paint only what is in view; an image is
// read from its file when it first comes into view and kept in the area's
// picture holder while the screen is open.

#include <QFont>
#include <QHash>
#include <QImage>
#include <QScrollArea>
#include <QString>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "data/help_content_file.h"

namespace hd {

inline const QColor kHelpBackground(230, 230, 230);
inline const QString kMissingPictureText = QStringLiteral("<< Tu miał być rysunek ... >>");

// The pictures read so far, by file.
using PictureHolder = QHash<QString, QImage>;

class HelpPage : public QWidget {
public:
    HelpPage(const QString& objectName, PictureHolder& holder, QWidget* parent);

    void clear();
    void drawText(QPoint at, const QString& text, HelpStyle style);
    void drawPicture(QPoint at, QSize size, const QString& file);
    // What is drawn, in order, for tests.
    struct Text {
        QPoint at;
        QString text;
        HelpStyle style;
    };
    struct Picture {
        QPoint at;
        QSize size;
        QString file;
    };
    const std::vector<Text>& texts() const { return texts_; }
    const std::vector<Picture>& pictures() const { return pictures_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PictureHolder& holder_;
    std::vector<Text> texts_;
    std::vector<Picture> pictures_;
};

// The font and colour of a style.
QFont helpFont(HelpStyle style);
QColor helpColour(HelpStyle style);

class HelpArea : public QScrollArea {
public:
    static constexpr int kFirstPageHeight = 429;
    static constexpr int kPageLimit = 5000;

    explicit HelpArea(QWidget* parent);

    // Image, Image1 .. Image6.
    std::array<HelpPage*, 7> pages{};

    // Back to the top: the first picture empty and 429 pixels high, the
    // others empty, 50 high and hidden.
    void reset();
    // Draws one line of an entry, with pictures from `pictureFolder`. False
    // once the seventh picture is full.
    bool drawLine(const std::string& line, const std::filesystem::path& pictureFolder);
    // Lets go of the pictures read.
    void emptyPictureHolder() { holder_.clear(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void drawParts(const HelpLine& line);
    void drawPictureLine(const std::string& name, const std::filesystem::path& pictureFolder);
    void setPageHeight(int height);
    void stackPages();

    PictureHolder holder_;
    size_t page_ = 0;
    int x_ = 4;
    int y_ = 1;
};

}  // namespace hd
