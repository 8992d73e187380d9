#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace corvane::Icons {

// The program's pictures, drawn with QPainter when first asked for, so the
// repository holds no image files and every picture is sharp at any density.

QIcon nextArrow(); // blue triangle pointing right: Next, Analyze, Synchronize, Finish
QIcon backArrow(); // blue triangle pointing left: Back
QIcon help(); // yellow question mark with a black outline
QIcon folder(); // yellow open folder: Browse
QIcon ftp(); // globe over a folder: Ftp
QIcon ok(); // blue tick
QIcon cancel(); // red cross
QIcon application(); // the program's own icon: two arrows swapping between two stores
// The product logo for the selection page and the About box, at a logical size.
QPixmap logo(QSize size);

} // namespace corvane::Icons
