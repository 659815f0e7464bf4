#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "conversations/ColorSchemes.h"
#include "ui/ColorScheme.h"
#include "ui/PageControl.h"

namespace {

/// The colour in the middle of a widget as it is drawn.
QColor CentrePixel(QWidget* w) {
  QImage image = w->grab().toImage();
  return image.pixelColor(image.width() / 2, image.height() / 2);
}

/// The colour just inside the left edge of a widget, clear of its caption.
QColor FacePixel(QWidget* w) {
  QImage image = w->grab().toImage();
  return image.pixelColor(5, image.height() / 2);
}

/// A small window with one widget of each kind the scheme paints.
struct TSampleWindow {
  QWidget window;
  QLineEdit* edit = new QLineEdit(&window);
  QLabel* label = new QLabel(QStringLiteral("Etykieta"), &window);
  QGroupBox* group = new QGroupBox(&window);
  QWidget* panel = new QWidget(&window);
  QPushButton* textButton = new QPushButton(QStringLiteral("Zamknij"), &window);
  QToolButton* picture = new QToolButton(&window);
  QWidget* swatch = new QWidget(&window);
  QMenuBar* bar = new QMenuBar(&window);
  TPageControl* pages = new TPageControl(&window);
  /// A hint-like window of its own inside the window.
  QWidget* hint = new QWidget(&window, Qt::ToolTip);
  QLabel* hintText = new QLabel(QStringLiteral("hint"), hint);

  TSampleWindow() {
    auto* layout = new QVBoxLayout(&window);
    for (QWidget* w : {static_cast<QWidget*>(bar), static_cast<QWidget*>(edit), static_cast<QWidget*>(label),
                       static_cast<QWidget*>(group), panel, static_cast<QWidget*>(textButton),
                       static_cast<QWidget*>(picture), swatch})
      layout->addWidget(w);
    group->setMinimumSize(40, 30);
    panel->setMinimumSize(40, 30);
    QPixmap pm(12, 12);
    pm.fill(Qt::blue);
    picture->setIcon(QIcon(pm));
    MarkAsPanel(panel);
    KeepOwnColors(swatch);
    swatch->setAutoFillBackground(true);
    QPalette p = swatch->palette();
    p.setColor(QPalette::Window, Qt::magenta);
    swatch->setPalette(p);
    window.resize(200, 300);
  }
};

}  // namespace

TEST(ApplyColorScheme, PaintsEachClassInItsRoleAndLeavesMarkedWidgetsAlone) {
  TSampleWindow s;
  for (int n : {5, 11}) {
    TColorScheme scheme = ColorSchemeColors(n);
    ApplyColorScheme(&s.window, scheme);
    EXPECT_EQ(CentrePixel(s.edit), WinToQColor(scheme[CshBackground])) << n;
    EXPECT_EQ(s.edit->palette().color(QPalette::Text), WinToQColor(scheme[CshBgText])) << n;
    EXPECT_EQ(s.label->palette().color(QPalette::WindowText), WinToQColor(scheme[CshPanelText])) << n;
    EXPECT_EQ(s.group->palette().color(QPalette::Window), WinToQColor(scheme[CshPanel])) << n;
    EXPECT_TRUE(s.group->autoFillBackground()) << n;
    EXPECT_EQ(CentrePixel(s.panel), WinToQColor(scheme[CshPanel])) << n;
    EXPECT_EQ(s.window.palette().color(QPalette::Window), WinToQColor(scheme[CshForm])) << n;
    EXPECT_EQ(FacePixel(s.textButton), WinToQColor(scheme[CshButtonUp])) << n;
    // Text-only buttons write in the panel text colour, picture buttons in
    // the button text colour.
    EXPECT_TRUE(s.textButton->styleSheet().contains(WinToQColor(scheme[CshPanelText]).name())) << n;
    EXPECT_TRUE(s.picture->styleSheet().contains(WinToQColor(scheme[CshButtonText]).name())) << n;
    EXPECT_TRUE(s.bar->styleSheet().contains(WinToQColor(scheme[CshMenuBar]).name())) << n;
    EXPECT_EQ(CentrePixel(s.swatch), QColor(Qt::magenta)) << n;
    EXPECT_EQ(s.pages->PageTabs()->Scheme(), scheme) << n;
    EXPECT_NE(s.hintText->palette().color(QPalette::WindowText), WinToQColor(scheme[CshPanelText])) << n;
  }
}

TEST(ApplyColorScheme, TranslucencyFollowsTheSettingOnWindowsOnly) {
  TSampleWindow s;
  ApplyColorScheme(&s.window, ColorSchemeColors(0), true);
  EXPECT_NEAR(s.window.windowOpacity(), 245.0 / 255.0, 0.01);
  ApplyColorScheme(&s.window, ColorSchemeColors(0), false);
  EXPECT_DOUBLE_EQ(s.window.windowOpacity(), 1.0);
  // A frame inside a window is never made translucent on its own.
  ApplyColorScheme(s.panel, ColorSchemeColors(0), true);
  EXPECT_DOUBLE_EQ(s.panel->windowOpacity(), 1.0);
}

TEST(ApplyColorScheme, EverywherePaintsEveryTopLevelWindow) {
  TSampleWindow first, second;
  TColorScheme scheme = ColorSchemeColors(7);
  ApplyColorSchemeEverywhere(scheme, false);
  for (TSampleWindow* s : {&first, &second}) {
    EXPECT_EQ(s->window.palette().color(QPalette::Window), WinToQColor(scheme[CshForm]));
    EXPECT_EQ(s->edit->palette().color(QPalette::Base), WinToQColor(scheme[CshBackground]));
    EXPECT_EQ(s->pages->PageTabs()->Scheme(), scheme);
  }
}

TEST(ApplyColorScheme, FramesPaintedAloneFollowTheirWindowAndFlatToolButtonsStayFlat) {
  TSampleWindow s;
  auto* frame = new QWidget(&s.window);
  auto* flat = new QToolButton(frame);
  flat->setAutoRaise(true);
  flat->setIcon(s.picture->icon());
  // A page painted when it got the focus, then the whole window in another scheme.
  ApplyColorScheme(frame, ColorSchemeColors(2));
  TColorScheme red = ColorSchemeColors(7);
  ApplyColorScheme(&s.window, red);
  EXPECT_EQ(frame->palette().color(QPalette::Window), WinToQColor(red[CshForm]));
  EXPECT_TRUE(flat->styleSheet().isEmpty());
  EXPECT_EQ(flat->palette().color(QPalette::ButtonText), WinToQColor(red[CshPanelText]));
}
