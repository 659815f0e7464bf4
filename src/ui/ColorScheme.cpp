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
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStyleOption>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <map>

#include "client/ColorSchemes.h"
#include "settings/SettingsOwner.h"
#include "ui/PageControl.h"
#include "ui/ChatView.h"

TSchemeButtonStyle::TSchemeButtonStyle(const TColorScheme& scheme)
    : QProxyStyle(QApplication::style()->name()),
      up_(WinToQColor(scheme[CshButtonUp])),
      down_(WinToQColor(scheme[CshButtonDown])),
      edge_(WinToQColor(scheme[CshButtonDown]).darker(120)) {}

void TSchemeButtonStyle::polish(QWidget* widget) {
  QProxyStyle::polish(widget);
  // The edge lights up under the pointer.
  widget->setAttribute(Qt::WA_Hover);
}

void TSchemeButtonStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                       const QWidget* widget) const {
  switch (element) {
    case PE_PanelButtonTool:
    case PE_PanelButtonCommand:
    case PE_PanelButtonBevel:
    case PE_IndicatorButtonDropDown: {
      // A rounded face with a one-pixel edge: "CSH_ButtonUp", or
      // "CSH_ButtonDown" while pressed or checked; the edge a shade darker
      // than the pressed face, or that face under the pointer.
      const bool down = option->state & (State_Sunken | State_On);
      const bool hover = (option->state & State_MouseOver) && (option->state & State_Enabled);
      painter->save();
      painter->setRenderHint(QPainter::Antialiasing);
      painter->setPen(hover ? down_ : edge_);
      painter->setBrush(down ? down_ : up_);
      painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
      painter->restore();
      return;
    }
    case PE_FrameButtonTool:
    case PE_FrameButtonBevel:
      return;  // the face has its edge
    default:
      QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
}

void TSchemeButtonStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const {
  const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option);
  if (element != CE_ToolButtonLabel || !tool) return QProxyStyle::drawControl(element, option, painter, widget);
  // The caption and picture keep inside the edge and the padding (4 by 2
  // pixels): a picture larger than that room is drawn smaller.
  const int frame = pixelMetric(PM_DefaultFrameWidth, option, widget);
  QStyleOptionToolButton inner(*tool);
  inner.rect = tool->rect.adjusted(std::max(0, 1 + 4 - frame), std::max(0, 1 + 2 - frame),
                                   -std::max(0, 1 + 4 - frame), -std::max(0, 1 + 2 - frame));
  QProxyStyle::drawControl(element, &inner, painter, widget);
}

int TSchemeButtonStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                  QStyleHintReturn* data) const {
  // Hints (the pause before a button's hint among them) are the
  // application's, not those of the base style under the faces.
  return QApplication::style()->styleHint(hint, option, widget, data);
}

QSize TSchemeButtonStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                                           const QWidget* widget) const {
  // The edge and a padding of 4 by 2 pixels around the contents, and the
  // 3 pixels a tool button always adds: the size a button of the same
  // look had when it was drawn from a style sheet.
  if (type == CT_ToolButton) return contents + QSize(3 + 2 * (1 + 4), 3 + 2 * (1 + 2));
  return QProxyStyle::sizeFromContents(type, option, contents, widget);
}

QStyle* SchemeButtonStyle(const TColorScheme& scheme) {
  // Built once per scheme and owned by the application; a window that
  // changes its scheme picks another one.
  static std::map<TColorScheme, QPointer<TSchemeButtonStyle>> styles;
  QPointer<TSchemeButtonStyle>& style = styles[scheme];
  if (!style) {
    style = new TSchemeButtonStyle(scheme);
    style->setParent(qApp);
  }
  return style;
}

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

/// Sets a pair of roles; a disabled widget keeps the background and writes
/// in the scheme's disabled shade of the text.
void SetPair(QPalette& p, QPalette::ColorRole back, uint32_t backColor, QPalette::ColorRole text,
             uint32_t textColor) {
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(g, back, WinToQColor(backColor));
    p.setColor(g, text, WinToQColor(textColor));
  }
  p.setColor(QPalette::Disabled, back, WinToQColor(backColor));
  p.setColor(QPalette::Disabled, text, WinToQColor(DisabledTextColor(textColor, backColor)));
}

void SetColors(QWidget* w, QPalette::ColorRole back, uint32_t backColor, QPalette::ColorRole text,
               uint32_t textColor) {
  QPalette p = w->palette();
  SetPair(p, back, backColor, text, textColor);
  w->setPalette(p);
}

/// Style sheets are parsed and the widget polished again on every set: a
/// window painted again on each activation must not pay for that.
void SetStyleSheet(QWidget* w, const QString& css) {
  if (w->styleSheet() != css) w->setStyleSheet(css);
}

bool IsPanel(const QWidget* w) { return qobject_cast<const QGroupBox*>(w) || w->property(kPanelProperty).toBool(); }

/// What shows behind a widget that paints no background of its own: the
/// panel it lies on, or else the form.
uint32_t SurfaceOf(const QWidget* w, const TColorScheme& s) {
  for (const QWidget* p = w; p; p = p->parentWidget()) {
    if (IsPanel(p)) return s[CshPanel];
    if (p->isWindow()) break;
  }
  return s[CshForm];
}

void PaintForm(QWidget* w, const TColorScheme& s) {
  QPalette p = w->palette();
  SetPair(p, QPalette::Window, s[CshForm], QPalette::WindowText, s[CshPanelText]);
  SetPair(p, QPalette::Base, s[CshBackground], QPalette::Text, s[CshBgText]);
  SetPair(p, QPalette::Button, s[CshButtonUp], QPalette::ButtonText, s[CshPanelText]);
  w->setPalette(p);
  w->setAutoFillBackground(true);
  // A frame painted on its own (when its page got the focus) is painted
  // again with its window, or it would keep the scheme of that moment.
  w->setProperty(kFormProperty, true);
}

/// A push button's rules; dialogs hold a few of them, so each keeps a sheet.
void PaintPushButton(QPushButton* b, const TColorScheme& s) {
  // A button that shows a picture is a "bitmap button" and takes the button
  // text colour; a text-only one takes the panel text colour.
  const uint32_t text = b->icon().isNull() ? s[CshPanelText] : s[CshButtonText];
  SetStyleSheet(b, QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid %3; "
                                  "border-radius: 2px; padding: 2px 4px; }"
                                  "QPushButton:hover { border-color: %4; }"
                                  "QPushButton:pressed, QPushButton:checked { background-color: %5; }"
                                  "QPushButton:disabled { color: %6; }")
                       .arg(Css(s[CshButtonUp]), Css(text), WinToQColor(s[CshButtonDown]).darker(120).name(),
                            Css(s[CshButtonDown]), Css(s[CshButtonDown]),
                            Css(DisabledTextColor(text, s[CshButtonUp]))));
}

/// Tool buttons draw their face with one style object per scheme and take
/// their text colours from their palette: a room tab holds some twenty of
/// them, and a style sheet of a button's own costs it a style object and a
/// parsed copy of the sheet.
void PaintToolButton(QToolButton* b, const TColorScheme& s) {
  const uint32_t text = b->icon().isNull() ? s[CshPanelText] : s[CshButtonText];
  SetStyleSheet(b, QString());
  QPalette p = b->palette();
  SetPair(p, QPalette::Button, s[CshButtonUp], QPalette::ButtonText, text);
  b->setPalette(p);
  if (QStyle* faces = SchemeButtonStyle(s); b->style() != faces) b->setStyle(faces);
}

void PaintMenuBar(QMenuBar* bar, const TColorScheme& s) {
  SetStyleSheet(bar, QStringLiteral("QMenuBar { background-color: %1; color: %2; }"
                                    "QMenuBar::item { background: transparent; padding: 2px 8px; }"
                                    "QMenuBar::item:selected { background-color: %3; color: %2; }"
                                    "QMenuBar::item:disabled { color: %4; }")
                         .arg(Css(s[CshMenuBar]), Css(s[CshMenuBarText]), Css(s[CshBackground]),
                              Css(DisabledTextColor(s[CshMenuBarText], s[CshMenuBar]))));
}

void PaintMenu(QMenu* menu, const TColorScheme& s) {
  // A disabled item keeps the menu's background, so it never lights up
  // under the pointer as if it could be chosen.
  SetStyleSheet(menu, QStringLiteral("QMenu { background-color: %1; color: %2; border: 1px solid %3; }"
                                     "QMenu::item { padding: 3px 20px 3px 24px; }"
                                     "QMenu::item:selected { background-color: %4; color: %2; }"
                                     "QMenu::item:disabled, QMenu::item:disabled:selected { color: %5; "
                                     "background-color: %1; }"
                                     "QMenu::icon { background-color: %3; }"
                                     "QMenu::separator { height: 1px; background: %2; margin: 3px 4px; }")
                          .arg(Css(s[CshMenuBar]), Css(s[CshMenuBarText]), Css(s[CshPanel]),
                               Css(s[CshBackground]), Css(DisabledTextColor(s[CshMenuBarText], s[CshMenuBar]))));
}

void PaintChild(QWidget* w, const TColorScheme& s) {
  if (auto* bar = qobject_cast<QMenuBar*>(w)) {
    PaintMenuBar(bar, s);
  } else if (auto* menu = qobject_cast<QMenu*>(w)) {
    PaintMenu(menu, s);
  } else if (auto* tool = qobject_cast<QToolButton*>(w); tool && tool->autoRaise()) {
    // Flat tool-bar buttons are not coloured buttons: they show the panel or
    // form behind them and write in the panel text colour.
    SetStyleSheet(tool, QString());
    // A flat button that was a coloured one goes back to the window's style.
    if (dynamic_cast<TSchemeButtonStyle*>(tool->style())) tool->setStyle(nullptr);
    uint32_t surface = SurfaceOf(w, s);
    SetColors(w, QPalette::Button, surface, QPalette::ButtonText, s[CshPanelText]);
    SetColors(w, QPalette::Window, surface, QPalette::WindowText, s[CshPanelText]);
  } else if (auto* push = qobject_cast<QPushButton*>(w)) {
    PaintPushButton(push, s);
  } else if (tool) {
    PaintToolButton(tool, s);
  } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w) || qobject_cast<QLabel*>(w)) {
    // Written on whatever lies behind: the disabled shade is worked out
    // against that surface.
    SetColors(w, QPalette::Window, SurfaceOf(w, s), QPalette::WindowText, s[CshPanelText]);
    if (w->property(kPanelProperty).toBool()) w->setAutoFillBackground(true);
  } else if (w->property(kFormProperty).toBool()) {
    PaintForm(w, s);
  } else if (IsPanel(w)) {
    SetColors(w, QPalette::Window, s[CshPanel], QPalette::WindowText, s[CshPanelText]);
    w->setAutoFillBackground(true);
  } else if (qobject_cast<QSplitterHandle*>(w)) {
    SetColors(w, QPalette::Window, s[CshPanel], QPalette::WindowText, s[CshPanelText]);
    w->setAutoFillBackground(true);
  } else if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
             qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QAbstractItemView*>(w) ||
             qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<TChatView*>(w)) {
    // Text views take the colours on the view and on the part that scrolls.
    SetColors(w, QPalette::Base, s[CshBackground], QPalette::Text, s[CshBgText]);
    // A chat view starting a new page keeps these instead of plain white.
    if (qobject_cast<TChatView*>(w)) w->setProperty(kSchemePaintedProperty, true);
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
  if (component->isWindow()) {
    // Only our own translucency is taken back: a window with an opacity of
    // its own (the about box) keeps it.
    constexpr double ours = kTranslucentAlpha / 255.0;
    if (translucent)
      component->setWindowOpacity(ours);
    else if (qAbs(component->windowOpacity() - ours) < 0.002)
      component->setWindowOpacity(1.0);
  }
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

namespace {

/// Windows that belong to another window and are painted with it.
bool PaintedWithItsOwner(const QWidget* w) {
  Qt::WindowType type = w->windowType();
  return qobject_cast<const QMenu*>(w) || type == Qt::Popup || type == Qt::ToolTip;
}

}  // namespace

TSchemeApplier::TSchemeApplier(TSettingsOwner& settings)
    : settings_(settings), painted_(settings.MainWindow.ColorScheme) {
  subscription_ = settings_.Changed.Add([this](TSettingsGroup group) {
    if (group != TSettingsGroup::MainWindow || settings_.MainWindow.ColorScheme == painted_) return;
    painted_ = settings_.MainWindow.ColorScheme;
    ApplyColorSchemeEverywhere(painted_, settings_.General.Przezroczystosc);
  });
  qApp->installEventFilter(this);
}

TSchemeApplier::~TSchemeApplier() {
  qApp->removeEventFilter(this);
  settings_.Changed.Remove(subscription_);
}

void TSchemeApplier::Paint(QWidget* widget) {
  painted_ = settings_.MainWindow.ColorScheme;
  ApplyColorScheme(widget, painted_, settings_.General.Przezroczystosc);
}

bool TSchemeApplier::eventFilter(QObject* watched, QEvent* event) {
  QEvent::Type type = event->type();
  if ((type == QEvent::Show || type == QEvent::WindowActivate) && watched->isWidgetType()) {
    auto* w = static_cast<QWidget*>(watched);
    if (w->isWindow() && !PaintedWithItsOwner(w)) Paint(w);
  }
  return QObject::eventFilter(watched, event);
}
