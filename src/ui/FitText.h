#pragma once
// Windows laid out at fixed pixel positions were drawn for a small font;
// with a larger desktop font their captions would be cut. These helpers
// shrink a window's font until every caption fits its place.
#include <QWidget>

/// True when every label, button, check box and group title inside root
/// shows its caption in full with root's current font.
bool CaptionsFit(const QWidget* root);

/// Shrinks root's font a pixel at a time, down to minPixels, until
/// CaptionsFit holds; never makes it larger. Returns the pixel size chosen.
int ShrinkFontToFit(QWidget* root, int minPixels = 9);
