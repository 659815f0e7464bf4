#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdlib>
#include <functional>
#include <memory>

#include "TestEnv.h"
#include "client/ColorSchemes.h"
#include "platform/Registry.h"
#include "settings/SettingsOwner.h"
#include "ui/ColorScheme.h"
#include "ui/PageControl.h"
#include "ui/ChatView.h"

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
    EXPECT_EQ(s.picture->palette().color(QPalette::ButtonText), WinToQColor(scheme[CshButtonText])) << n;
    EXPECT_EQ(FacePixel(s.picture), WinToQColor(scheme[CshButtonUp])) << n;
    EXPECT_TRUE(s.bar->styleSheet().contains(WinToQColor(scheme[CshMenuBar]).name())) << n;
    EXPECT_EQ(CentrePixel(s.swatch), QColor(Qt::magenta)) << n;
    EXPECT_EQ(s.pages->PageTabs()->Scheme(), scheme) << n;
    EXPECT_NE(s.hintText->palette().color(QPalette::WindowText), WinToQColor(scheme[CshPanelText])) << n;
  }
}

// A room tab holds some twenty tool buttons: none may cost a style sheet or
// a style object of its own, and each must still show the scheme's faces.
TEST(ApplyColorScheme, ToolButtonsShareOneFaceStylePerSchemeAndDrawTheirStates) {
  TSampleWindow first, second;
  auto* checked = new QToolButton(&second.window);
  checked->setCheckable(true);
  checked->setChecked(true);
  checked->setFixedSize(40, 34);
  auto* off = new QToolButton(&second.window);
  off->setIcon(first.picture->icon());
  off->setEnabled(false);
  off->setFixedSize(40, 34);
  for (int n : {3, 9}) {
    SCOPED_TRACE(n);
    const TColorScheme scheme = ColorSchemeColors(n);
    ApplyColorScheme(&first.window, scheme);
    ApplyColorScheme(&second.window, scheme);
    for (QToolButton* b : {first.picture, second.picture, checked, off}) {
      EXPECT_TRUE(b->styleSheet().isEmpty());
      EXPECT_EQ(b->style(), first.picture->style());
    }
    EXPECT_NE(first.picture->style(), first.window.style());
    EXPECT_EQ(FacePixel(second.picture), WinToQColor(scheme[CshButtonUp]));
    EXPECT_EQ(FacePixel(off), WinToQColor(scheme[CshButtonUp]));
    EXPECT_EQ(FacePixel(checked), WinToQColor(scheme[CshButtonDown]));
    // The one-pixel edge, a shade darker than the pressed face.
    const QImage image = checked->grab().toImage();
    EXPECT_EQ(image.pixelColor(0, image.height() / 2).rgb(), WinToQColor(scheme[CshButtonDown]).darker(120).rgb());
  }
  // Another scheme is another shared style: the first one's faces stay as they were.
  EXPECT_NE(SchemeButtonStyle(ColorSchemeColors(3)), SchemeButtonStyle(ColorSchemeColors(9)));
  EXPECT_EQ(first.picture->style(), SchemeButtonStyle(ColorSchemeColors(9)));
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

TEST(ApplyColorScheme, AnOpacityTheWindowSetItselfIsKept) {
  TSampleWindow s;
  s.window.setWindowOpacity(230.0 / 255.0);
  ApplyColorScheme(&s.window, ColorSchemeColors(0), false);
  EXPECT_NEAR(s.window.windowOpacity(), 230.0 / 255.0, 0.005);
}

namespace {

/// Pixels of a rectangle of image within tolerance of color.
int CountNear(const QImage& image, const QRect& rect, const QColor& color, int tolerance = 6) {
  int n = 0;
  const QRect r = rect.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - color.red()) <= tolerance && std::abs(c.green() - color.green()) <= tolerance &&
          std::abs(c.blue() - color.blue()) <= tolerance)
        ++n;
    }
  return n;
}

/// A label and a check box as a window lays them out, enabled or not, with
/// large bold text so the strokes have solid pixels.
struct TTextSample {
  QWidget window;
  QLabel* label = new QLabel(QStringLiteral("MMMM"), &window);
  QCheckBox* check = new QCheckBox(QStringLiteral("MMMM"), &window);
  QPushButton* button = new QPushButton(QStringLiteral("MMMM"), &window);
  QToolButton* tool = new QToolButton(&window);
  QLineEdit* edit = new QLineEdit(QStringLiteral("MMMM"), &window);
  QMenu* menu = new QMenu(&window);
  QAction* on = menu->addAction(QStringLiteral("MMMM"));
  QAction* off = menu->addAction(QStringLiteral("MMMM"));

  explicit TTextSample(bool enabled) {
    QFont f = window.font();
    f.setPixelSize(28);
    f.setBold(true);
    window.setFont(f);
    menu->setFont(f);
    tool->setText(QStringLiteral("MMMM"));
    auto* layout = new QVBoxLayout(&window);
    for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(check), static_cast<QWidget*>(button),
                       static_cast<QWidget*>(tool), static_cast<QWidget*>(edit)}) {
      layout->addWidget(w);
      w->setEnabled(enabled);
    }
    off->setEnabled(false);
    window.resize(260, 260);
  }
};

}  // namespace

// Disabled controls and menu items, drawn: readable, and not in the colour
// of enabled text. Each scheme on its own, as a user sees it.
class DisabledText : public ::testing::TestWithParam<int> {};

TEST_P(DisabledText, IsDrawnInTheSchemesDisabledShadeNotInItsTextColour) {
  const TColorScheme s = ColorSchemeColors(GetParam());
  SCOPED_TRACE(ColorSchemeTable()[static_cast<size_t>(GetParam())].Caption);
  TTextSample enabled(true), disabled(false);
  ApplyColorScheme(&enabled.window, s);
  ApplyColorScheme(&disabled.window, s);
  struct TRole {
    const char* what;
    std::function<QWidget*(TTextSample&)> widget;
    uint32_t text, back;
  } roles[] = {
      {"label", [](TTextSample& t) -> QWidget* { return t.label; }, s[CshPanelText], s[CshForm]},
      {"check box", [](TTextSample& t) -> QWidget* { return t.check; }, s[CshPanelText], s[CshForm]},
      {"button", [](TTextSample& t) -> QWidget* { return t.button; }, s[CshPanelText], s[CshButtonUp]},
      {"tool button", [](TTextSample& t) -> QWidget* { return t.tool; }, s[CshPanelText], s[CshButtonUp]},
      {"edit", [](TTextSample& t) -> QWidget* { return t.edit; }, s[CshBgText], s[CshBackground]},
  };
  for (const TRole& r : roles) {
    SCOPED_TRACE(r.what);
    const QColor text = WinToQColor(r.text), dim = WinToQColor(DisabledTextColor(r.text, r.back));
    QWidget* on = r.widget(enabled);
    QWidget* off = r.widget(disabled);
    const QImage onImage = on->grab().toImage(), offImage = off->grab().toImage();
    // Only the caption: a check box's square is drawn in the edit colours.
    QRect caption = offImage.rect();
    if (auto* box = qobject_cast<QCheckBox*>(off)) {
      QStyleOptionButton opt;
      opt.initFrom(box);
      opt.text = box->text();
      caption = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, box);
    }
    // The enabled control writes in the text colour, the disabled one in
    // the disabled shade and nowhere in the text colour.
    EXPECT_GT(CountNear(onImage, caption, text), 30);
    EXPECT_GT(CountNear(offImage, caption, dim), 30);
    EXPECT_EQ(CountNear(offImage, caption, text, 2), 0);
  }

  // A menu of the window: "Połącz" enabled, "Rozłącz" disabled.
  for (QMenu* menu : {disabled.menu}) {
    menu->ensurePolished();
    menu->adjustSize();
    const QImage image = menu->grab().toImage();
    const QColor text = WinToQColor(s[CshMenuBarText]);
    const QColor dim = WinToQColor(DisabledTextColor(s[CshMenuBarText], s[CshMenuBar]));
    QRect onRect = menu->actionGeometry(disabled.on), offRect = menu->actionGeometry(disabled.off);
    EXPECT_GT(CountNear(image, onRect, text), 30);
    EXPECT_GT(CountNear(image, offRect, dim), 30);
    EXPECT_EQ(CountNear(image, offRect, text, 2), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryScheme, DisabledText, ::testing::Range(0, static_cast<int>(kColorSchemeCount)));

namespace {

struct TApplierFixture : ::testing::Test {
  TRegistry reg{(zelk::test::HomeDir() / "zelk.reg").string()};
  TSettingsOwner settings{reg, zelk::test::HomeDir().string() + "/"};
};

}  // namespace

TEST_F(TApplierFixture, PaintsEachWindowAsItAppearsAndAgainWhenTheSchemeChanges) {
  const TColorScheme night = ColorSchemeColors(5), red = ColorSchemeColors(7);
  settings.MainWindow.ColorScheme = night;
  auto applier = std::make_unique<TSchemeApplier>(settings);
  TSampleWindow shown, later;
  QMenu popup;
  popup.addAction(QStringLiteral("x"));
  shown.window.show();
  // Painted at the showing itself, before any later repaint could.
  EXPECT_EQ(CentrePixel(shown.panel), WinToQColor(night[CshPanel]));
  EXPECT_EQ(shown.window.palette().color(QPalette::Window), WinToQColor(night[CshForm]));
  // A pop-up of its own is painted by the window it belongs to, not alone.
  popup.popup(QPoint(0, 0));
  EXPECT_TRUE(popup.styleSheet().isEmpty());
  popup.hide();

  // A scheme applied through the owner paints the windows on screen at once.
  TMainWindowSettings s = settings.MainWindow;
  s.ColorScheme = red;
  ASSERT_TRUE(settings.Apply(s));
  EXPECT_EQ(shown.window.palette().color(QPalette::Window), WinToQColor(red[CshForm]));
  later.window.show();
  EXPECT_EQ(later.window.palette().color(QPalette::Window), WinToQColor(red[CshForm]));

  // Something gave the window other colours: getting the focus paints it again.
  QPalette plain = QApplication::palette();
  later.window.setPalette(plain);
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(&later.window, &activate);
  EXPECT_EQ(later.window.palette().color(QPalette::Window), WinToQColor(red[CshForm]));

  // Gone with the main window: nothing is painted any more.
  applier.reset();
  later.window.hide();
  later.window.setPalette(plain);
  later.window.show();
  EXPECT_EQ(later.window.palette().color(QPalette::Window), plain.color(QPalette::Window));
  TMainWindowSettings back = settings.MainWindow;
  back.ColorScheme = night;
  settings.Apply(back);
  EXPECT_EQ(shown.window.palette().color(QPalette::Window), WinToQColor(red[CshForm]));
}

TEST_F(TApplierFixture, AChatViewStartingANewPageKeepsTheScheme) {
  const TColorScheme black = ColorSchemeColors(11);
  settings.MainWindow.ColorScheme = black;
  TSchemeApplier applier(settings);
  QWidget window;
  auto* view = new TChatView(&window);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(view);
  window.show();
  WriteToView(view, "<p>hej</p>");
  EXPECT_EQ(view->palette().color(QPalette::Base), WinToQColor(black[CshBackground]));
  ClearView(view);
  WriteToView(view, "<p>jeszcze</p>");
  EXPECT_EQ(view->palette().color(QPalette::Base), WinToQColor(black[CshBackground]));
}
