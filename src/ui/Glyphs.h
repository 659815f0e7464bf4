#pragma once
// The tool-button pictures of the main window, drawn in code.
#include <QIcon>

/// Glyph number: 0 connect, 1 disconnect, 2 archive, 3 statistics,
/// 4 settings, 5 private talks, 6 sounds, 7 operator, 8 web page.
QIcon ToolGlyph(int index);
