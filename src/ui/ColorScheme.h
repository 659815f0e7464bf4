#pragma once
// Painting a window in the program's colour scheme. Every window calls
// ApplyColorScheme on itself when it is shown or gets the focus, and the main
// window calls it on every window when the user picks another scheme.
//
// Colours are set with palettes and style sheets on the window's own widgets;
// nothing is set on the application, so windows never fight over a global
// style. Roles by class:
//   the window itself, frames          "CSH_Form"
//   QPushButton, QToolButton           face "CSH_ButtonUp", pressed or checked
//                                      "CSH_ButtonDown"; text "CSH_ButtonText"
//                                      when the button shows a picture,
//                                      "CSH_PanelText" for text-only buttons
//   QGroupBox, QSplitter handles, widgets marked with MarkAsPanel
//                                      "CSH_Panel" with "CSH_PanelText"
//   QLabel, QCheckBox, QRadioButton    text "CSH_PanelText"
//   line edits, combo and spin boxes, lists, trees, tables, text edits and
//   browser views                      "CSH_Background" with "CSH_BgText"
//   QMenuBar and its menus             bar "CSH_MenuBar", text and separators
//                                      "CSH_MenuBarText", selection
//                                      "CSH_Background", icon column "CSH_Panel"
// A widget marked with KeepOwnColors (a colour swatch, a tab strip that paints
// itself) is left alone together with everything inside it.
#include <QColor>

#include "settings/SettingsStore.h"

class QWidget;

/// A Windows colour value (red in the low byte) as a QColor.
inline QColor WinToQColor(uint32_t color) {
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

/// Opacity of a translucent window ("chkPrzezroczystosc"), out of 255.
inline constexpr int kTranslucentAlpha = 245;

/// Recolours component and every widget it owns. translucent makes a
/// top-level window 245/255 opaque (and fully opaque when false); it does
/// nothing for a widget inside a window. Safe to call again at any time.
void ApplyColorScheme(QWidget* component, const TColorScheme& scheme, bool translucent = false);

/// SelectColorScheme's painting: every top-level window of the program (the
/// main window with its tabs, private windows, tool windows, shown or not).
void ApplyColorSchemeEverywhere(const TColorScheme& scheme, bool translucent);

/// Paints a plain container in the panel colours.
void MarkAsPanel(QWidget* widget);

/// Keeps the scheme off a widget and its children.
void KeepOwnColors(QWidget* widget);
