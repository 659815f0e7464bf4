#pragma once
// Painting a window in the program's colour scheme. One TSchemeApplier,
// installed by the main window, paints every window and dialog of the program
// when it is shown and when it becomes active, and every window again when
// the scheme in the settings owner changes; no window paints itself.
//
// Colours are set with palettes and style sheets on the window's own widgets
// (tool buttons draw their faces with a style shared per scheme instead, as a
// room tab holds many); nothing is set on the application, so windows never
// fight over a global style. Roles by class:
//   the window itself, frames          "CSH_Form"
//   QPushButton, QToolButton           face "CSH_ButtonUp", pressed or checked
//                                      "CSH_ButtonDown"; text "CSH_ButtonText"
//                                      when the button shows a picture,
//                                      "CSH_PanelText" for text-only buttons
//   QGroupBox, QSplitter handles, widgets marked with MarkAsPanel
//                                      "CSH_Panel" with "CSH_PanelText"
//   QLabel, QCheckBox, QRadioButton    text "CSH_PanelText"
// Disabled text is DisabledTextColor of its text on what lies behind it.
//   line edits, combo and spin boxes, lists, trees, tables, text edits and
//   browser views                      "CSH_Background" with "CSH_BgText"
//   QMenuBar and its menus             bar "CSH_MenuBar", text and separators
//                                      "CSH_MenuBarText", selection
//                                      "CSH_Background", icon column "CSH_Panel"
// A widget marked with KeepOwnColors (a colour swatch, a tab strip that paints
// itself) is left alone together with everything inside it.
#include <QColor>
#include <QObject>
#include <QProxyStyle>

#include "settings/SettingsStore.h"

class QWidget;
class TSettingsOwner;

/// A Windows colour value (red in the low byte) as a QColor.
inline QColor WinToQColor(uint32_t color) {
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

/// Set on a chat view once the scheme painted it: its next page keeps the
/// scheme's colours instead of starting white.
inline constexpr const char* kSchemePaintedProperty = "zelkSchemePainted";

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

/// Gives each window the live scheme ("CSH_" colours of the main window
/// group, translucency of "chkPrzezroczystosc") as it appears: on
/// QEvent::Show of any top-level widget (menus, pop-ups and hints belong to
/// their window) and on its activation, so a private window whose frame gets
/// the focus is painted too. A scheme applied through the owner paints every
/// window at once.
class TSchemeApplier : public QObject {
 public:
  /// Watches the whole application; settings must outlive the applier.
  explicit TSchemeApplier(TSettingsOwner& settings);
  ~TSchemeApplier() override;

  /// Paints a widget made inside a window already shown (a new room tab),
  /// or one whose content was reset to plain colours.
  void Paint(QWidget* widget);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TSettingsOwner& settings_;
  int subscription_ = -1;
  TColorScheme painted_;
};

/// How a coloured tool button draws its face in a scheme: a rounded
/// "CSH_ButtonUp" face ("CSH_ButtonDown" pressed or checked) with a one-pixel
/// edge. One object per scheme serves every such button of the program; the
/// caption colours come from each button's palette.
class TSchemeButtonStyle : public QProxyStyle {
 public:
  explicit TSchemeButtonStyle(const TColorScheme& scheme);
  void polish(QWidget* widget) override;
  using QProxyStyle::polish;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override;
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                         const QWidget* widget) const override;

 private:
  QColor up_, down_, edge_;
};

/// The shared face style of a scheme, owned by the application.
QStyle* SchemeButtonStyle(const TColorScheme& scheme);
