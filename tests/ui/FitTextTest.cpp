/*
 * Checks two caption helpers: CaptionsFit tells whether the captions of labels, check boxes and
 * buttons under a widget show in full, and ShrinkFontToFit lowers the font size until they do,
 * stopping at a floor and returning the size it chose. The real login dialog and main window are
 * then built from the registry, the program folder and a manual clock, so their own captions can
 * be checked. A last test has WriteMissingLogos draw logo files that are absent and leave one
 * already in Images alone.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <filesystem>
#include <memory>

#include "platform/Clock.h"
#include "platform/ProgramFolder.h"
#include "platform/QueueSynchronizer.h"
#include "platform/Registry.h"
#include "protocol/Tavolin.h"
#include "settings/SettingsOwner.h"
#include "ui/settings/Zelk_Login.h"
#include "ui/FitText.h"
#include "ui/Glyphs.h"
#include "ui/Zelk_Main.h"

namespace {

// A fixed family at a set pixel size ties the widths below to this font, not to the system
// default.
QFont WithPixels(int pixels) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(pixels);
  return f;
}

}  // namespace

TEST(FitText, FindsACutCaptionOfEachKind) {
  struct TCase {
    const char* name;
    std::function<QWidget*(QWidget*)> make;
  };
  const TCase cases[] = {
      {"label", [](QWidget* p) { return new QLabel(QStringLiteral("Nawza pokoju :"), p); }},
      {"check box", [](QWidget* p) { return new QCheckBox(QStringLiteral("Zapamiętaj hasło (szyfrowane)"), p); }},
      {"push button", [](QWidget* p) { return new QPushButton(QStringLiteral("Roz.prywatne"), p); }},
      {"tool button",
       [](QWidget* p) {
         auto* b = new QToolButton(p);
         b->setText(QStringLiteral("Roz.prywatne"));
         b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
         return b;
       }},
  };
  // A fresh root for each case keeps one widget from affecting the next; at 16 pixels a 60-pixel
  // width cuts each caption, and 400 shows it whole.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget root;
    root.setFont(WithPixels(16));
    QWidget* w = c.make(&root);
    w->setGeometry(0, 0, 60, 22);
    EXPECT_FALSE(CaptionsFit(&root));
    w->setGeometry(0, 0, 400, 22);
    EXPECT_TRUE(CaptionsFit(&root));
  }
}

TEST(FitText, ShrinksOnlyAsFarAsNeededAndNeverBelowTheFloor) {
  QWidget root;
  root.setFont(WithPixels(16));
  auto* label = new QLabel(QStringLiteral("Użytkownik :"), &root);
  label->setGeometry(0, 0, 400, 20);
  EXPECT_EQ(ShrinkFontToFit(&root), 16);  // it fits: left alone

  QFontMetrics at12(WithPixels(12));
  // The label is one pixel wider than its text at 12 pixels, so some size from 12 to 15 fits and
  // shrinking must stop inside that range.
  label->setGeometry(0, 0, at12.horizontalAdvance(label->text()) + 1, 20);
  int chosen = ShrinkFontToFit(&root);
  EXPECT_LT(chosen, 16);
  EXPECT_GE(chosen, 12);
  EXPECT_TRUE(CaptionsFit(&root));
  EXPECT_EQ(QFontInfo(label->font()).pixelSize(), chosen);

  // Nothing fits in 5 pixels, so shrinking stops at the floor of 9 given here and the caption
  // stays cut.
  label->setGeometry(0, 0, 5, 20);
  EXPECT_EQ(ShrinkFontToFit(&root, 9), 9);
  EXPECT_FALSE(CaptionsFit(&root));
}

TEST(FitText, TheLoginDialogAndTheToolButtonsShowTheirCaptionsInFull) {
  TQueueSynchronizer sync;
  TTavolin client{sync};
  TRegistry reg(RegistryFileName());
  TSettingsOwner settings(reg, ExeDir());
  TLoginForm login(settings, client);
  EXPECT_TRUE(CaptionsFit(&login));

  TManualClock clock(1'700'000'000'000);
  TMainForm main(reg, clock);
  QList<QToolButton*> buttons = main.findChildren<QToolButton*>();
  int captions = 0;
  for (QToolButton* b : buttons) {
    // Only text-under-icon buttons show captions; the count of 8 makes the test fail if one is
    // added or lost.
    if (b->toolButtonStyle() != Qt::ToolButtonTextUnderIcon) continue;
    ++captions;
    EXPECT_TRUE(CaptionsFit(b)) << b->text().toStdString();
  }
  EXPECT_EQ(captions, 8);
}

TEST(Logos, MissingLogosAreDrawnAndTheUsersOwnAreKept) {
  std::string dir = ExeDir();
  std::filesystem::create_directories(dir + "Images");
  {
    // A four-byte file is written first so the test can tell whether WriteMissingLogos overwrote
    // it.
    std::FILE* f = std::fopen((dir + "Images/logopriv.png").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("mine", f);
    std::fclose(f);
  }
  WriteMissingLogos(dir);
  QImage drawn(QString::fromStdString(dir + "Images/logomain.png"));
  ASSERT_FALSE(drawn.isNull());
  EXPECT_EQ(drawn.size(), ZelkLogo(false).size());
  EXPECT_EQ(std::filesystem::file_size(dir + "Images/logopriv.png"), 4u);
}
