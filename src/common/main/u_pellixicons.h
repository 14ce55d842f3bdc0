#pragma once
// The four pictures of the hardware-service status icon (the image list imlSmall of the main
// window), in the order the event socket chooses them: 0 OK, 1 Undefined (also after a reset),
// 2 Error (every other status), 3 Warning. Drawn with QPainter at the device pixel ratio of the
// caller, so they stay crisp on any screen. GUI thread only.
#include <QPixmap>

inline constexpr int PellixStatusIconCount = 4;

// The picture of `index`, size x size logical pixels; a null pixmap for an index outside the
// list (the status icon is then cleared).
QPixmap PellixStatusPicture(int index, int size = 22, qreal devicePixelRatio = 1.0);
// The tool tip of `index`: the service's word for the status; empty outside the list.
QString PellixStatusName(int index);
