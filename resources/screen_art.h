#pragma once
// The drawing of every picture of the screen resource libraries: one look for
// all three window sizes. `scale` is the window width over 800, so each size
// gets the same picture drawn at its own resolution rather than stretched.

#include <QPixmap>
#include <QSize>

namespace hd::art {

// Colour families of the button faces.
enum class FaceTone {
    Steel,     // ordinary buttons
    Accent,    // the main actions of a screen
    Graphite,  // dialog, leaving and option buttons
};

// A calm dark gradient with a subtle frame: the background of a full screen.
QPixmap screenBackground(QSize size, double scale);
// The main screen's background: the screen background with the program's
// name and a quiet gauge motif beside the two large buttons.
QPixmap mainBackground(QSize size, double scale);
// The background of a small rounded window (the connection status).
QPixmap panelBackground(QSize size, double scale);

// A rounded button face with a soft highlight; the caption is drawn by the button.
QPixmap buttonFace(QSize size, FaceTone tone, double scale);
QPixmap arrowButton(QSize size, bool up, double scale);
// A round face with a cross.
QPixmap closeButton(QSize size, double scale);
// The record button face: a grey dot when idle, a glowing red one while recording.
QPixmap recordButton(QSize size, bool recording, double scale);

}  // namespace hd::art
