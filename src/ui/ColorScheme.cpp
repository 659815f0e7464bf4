#include "ui/ColorScheme.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>

#include "conversations/ColorSchemes.h"
#include "ui/PageControl.h"
#include "ui/Zelk_BrowserView.h"

namespace {

constexpr const char* kPanelProperty = "zelkPanel";
constexpr const char* kOwnColorsProperty = "zelkOwnColors";
constexpr const char* kFormProperty = "zelkForm";

QString Css(uint32_t color) { return WinToQColor(color).name(); }

bool KeepsOwnColors(const QWidget* w) { return w->property(kOwnColorsProperty).toBool(); }

/// True when w or a widget between it and root keeps its own colours.
bool InsideOwnColors(const QWidget* w, const QWidget* root) {
  for (const QWidget* p = w; p && p != root; p = p->parentWidget()) {
    if (KeepsOwnColors(p)) return true;
  }
  return false;
}

void SetColors(QWidget* w, QPalette::ColorRole back, uint32_t backColor, QPalette::ColorRole text,
               uint32_t textColor) {
  QPalette p = w->palette();
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(g, back, WinToQColor(backColor));
    p.setColor(g, text, WinToQColor(textColor));
  }
  w->setPalette(p);
}

void PaintForm(QWidget* w, const TColorScheme& s) {
  QPalette p = w->palette();
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(g, QPalette::Window, WinToQColor(s[CshForm]));
    p.setColor(g, QPalette::WindowText, WinToQColor(s[CshPanelText]));
    p.setColor(g, QPalette::Base, WinToQColor(s[CshBackground]));
    p.setColor(g, QPalette::Text, WinToQColor(s[CshBgText]));
    p.setColor(g, QPalette::Button, WinToQColor(s[CshButtonUp]));
    p.setColor(g, QPalette::ButtonText, WinToQColor(s[CshPanelText]));
  }
  w->setPalette(p);
  w->setAutoFillBackground(true);
  // A frame painted on its own (when its page got the focus) is painted
  // again with its window, or it would keep the scheme of that moment.
  w->setProperty(kFormProperty, true);
}

void PaintButton(QAbstractButton* b, const TColorScheme& s) {
  // A button that shows a picture is a "bitmap button" and takes the button
  // text colour; a text-only one takes the panel text colour.
  bool bitmap = !b->icon().isNull();
  uint32_t text = bitmap ? s[CshButtonText] : s[CshPanelText];
  const char* type = qobject_cast<QToolButton*>(b) ? "QToolButton" : "QPushButton";
  // Tool buttons keep their menu indicator; only face and text change.
  b->setStyleSheet(QStringLiteral("%1 { background-color: %2; color: %3; border: 1px solid %4; "
                                  "border-radius: 2px; padding: 2px 4px; }"
                                  "%1:hover { border-color: %5; }"
                                  "%1:pressed, %1:checked { background-color: %6; }"
                                  "%1:disabled { color: %7; }")
                       .arg(QLatin1String(type), Css(s[CshButtonUp]), Css(text),
                            WinToQColor(s[CshButtonDown]).darker(120).name(), Css(s[CshButtonDown]),
                            Css(s[CshButtonDown]), WinToQColor(text).lighter(160).name()));
}

void PaintMenuBar(QMenuBar* bar, const TColorScheme& s) {
  bar->setStyleSheet(QStringLiteral("QMenuBar { background-color: %1; color: %2; }"
                                    "QMenuBar::item { background: transparent; padding: 2px 8px; }"
                                    "QMenuBar::item:selected { background-color: %3; color: %2; }")
                         .arg(Css(s[CshMenuBar]), Css(s[CshMenuBarText]), Css(s[CshBackground])));
}

void PaintMenu(QMenu* menu, const TColorScheme& s) {
  menu->setStyleSheet(QStringLiteral("QMenu { background-color: %1; color: %2; border: 1px solid %3; }"
                                     "QMenu::item { padding: 3px 20px 3px 24px; }"
                                     "QMenu::item:selected { background-color: %4; color: %2; }"
                                     "QMenu::item:disabled { color: %5; }"
                                     "QMenu::icon { background-color: %3; }"
                                     "QMenu::separator { height: 1px; background: %2; margin: 3px 4px; }")
                          .arg(Css(s[CshMenuBar]), Css(s[CshMenuBarText]), Css(s[CshPanel]),
                               Css(s[CshBackground]), WinToQColor(s[CshMenuBarText]).lighter(250).name()));
}

void PaintChild(QWidget* w, const TColorScheme& s) {
  if (auto* bar = qobject_cast<QMenuBar*>(w)) {
    PaintMenuBar(bar, s);
  } else if (auto* menu = qobject_cast<QMenu*>(w)) {
    PaintMenu(menu, s);
  } else if (auto* tool = qobject_cast<QToolButton*>(w); tool && tool->autoRaise()) {
    // Flat tool-bar buttons are not coloured buttons: they show the form
    // behind them and write in the panel text colour.
    tool->setStyleSheet(QString());
    SetColors(w, QPalette::Button, s[CshForm], QPalette::ButtonText, s[CshPanelText]);
    SetColors(w, QPalette::Window, s[CshForm], QPalette::WindowText, s[CshPanelText]);
  } else if (auto* button = qobject_cast<QAbstractButton*>(w);
             button && (qobject_cast<QPushButton*>(w) || qobject_cast<QToolButton*>(w))) {
    PaintButton(button, s);
  } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w) || qobject_cast<QLabel*>(w)) {
    SetColors(w, QPalette::Window, s[CshForm], QPalette::WindowText, s[CshPanelText]);
    if (w->property(kPanelProperty).toBool()) {
      SetColors(w, QPalette::Window, s[CshPanel], QPalette::WindowText, s[CshPanelText]);
      w->setAutoFillBackground(true);
    }
  } else if (w->property(kFormProperty).toBool()) {
    PaintForm(w, s);
  } else if (qobject_cast<QGroupBox*>(w) || w->property(kPanelProperty).toBool()) {
    SetColors(w, QPalette::Window, s[CshPanel], QPalette::WindowText, s[CshPanelText]);
    w->setAutoFillBackground(true);
  } else if (qobject_cast<QSplitterHandle*>(w)) {
    SetColors(w, QPalette::Window, s[CshPanel], QPalette::WindowText, s[CshPanelText]);
    w->setAutoFillBackground(true);
  } else if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
             qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QAbstractItemView*>(w) ||
             qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<TBrowserView*>(w)) {
    // Text views take the colours on the view and on the part that scrolls.
    SetColors(w, QPalette::Base, s[CshBackground], QPalette::Text, s[CshBgText]);
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
      SetColors(w, QPalette::Button, s[CshBackground], QPalette::ButtonText, s[CshBgText]);
      if (combo->view())
        SetColors(combo->view(), QPalette::Base, s[CshBackground], QPalette::Text, s[CshBgText]);
    }
  }
}

}  // namespace

void ApplyColorScheme(QWidget* component, const TColorScheme& scheme, bool translucent) {
  if (!component) return;
  // The tab strip paints itself from the scheme it is given.
  if (auto* tabs = qobject_cast<TPageTabBar*>(component)) tabs->SetScheme(scheme);
  for (TPageTabBar* tabs : component->findChildren<TPageTabBar*>()) tabs->SetScheme(scheme);
  if (KeepsOwnColors(component)) return;
  PaintForm(component, scheme);
  if (component->isWindow()) component->setWindowOpacity(translucent ? kTranslucentAlpha / 255.0 : 1.0);
  const QList<QWidget*> children = component->findChildren<QWidget*>();
  for (QWidget* w : children) {
    // Another window parented to this one (a private window, a hint) and
    // what it holds paint themselves; only menus belong to their window.
    QWidget* owner = w->window();
    if (owner != component->window() && !qobject_cast<QMenu*>(owner)) continue;
    if (InsideOwnColors(w, component)) continue;
    PaintChild(w, scheme);
  }
}

void MarkAsPanel(QWidget* widget) {
  if (widget) widget->setProperty(kPanelProperty, true);
}

void KeepOwnColors(QWidget* widget) {
  if (widget) widget->setProperty(kOwnColorsProperty, true);
}

void ApplyColorSchemeEverywhere(const TColorScheme& scheme, bool translucent) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    // Menus and hint windows belong to a window and are painted with it.
    if (qobject_cast<QMenu*>(w) || w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup) continue;
    ApplyColorScheme(w, scheme, translucent);
  }
}
