#pragma once
// The tool-button pictures of the main window, drawn in code.
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QString>

#include <functional>

#include <string>

/// An icon painted by paint, in logical pixels of size, at device pixel
/// ratios 1 and 2: sharp on a screen scaled by 2 instead of blown up.
QIcon PaintedIcon(QSize size, const std::function<void(QPainter&)>& paint);

/// Glyph number: 0 connect, 1 disconnect, 2 archive, 3 statistics,
/// 4 settings, 5 private talks, 6 sounds, 7 operator, 8 web page.
QIcon ToolGlyph(int index);

/// A button glyph: a rounded tile of fill with a short white label.
QIcon TileGlyph(const QColor& fill, const QString& label, QSize size = QSize(28, 24));

/// The logo written into a fresh System tab (privateTalk false) or a fresh
/// private window (true), drawn in code.
QImage ZelkLogo(bool privateTalk);

/// Writes "Images/logomain.png" and "Images/logopriv.png" under exeDir
/// where they are missing (nothing shipped them); existing files are kept.
void WriteMissingLogos(const std::string& exeDir);
