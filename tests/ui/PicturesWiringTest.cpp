// The pictures in the real main window: room text through the enrichment
// into a tab's view, a picture link fetched from a loopback web server, and
// the picker buttons of a room tab putting a tag into its input line.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include <cstdlib>
#include <functional>
#include <memory>

#include "LoopbackHttpServer.h"
#include "TestEnv.h"
#include "UiTestSupport.h"
#include "platform/Clock.h"
#include "platform/ProgramFolder.h"
#include "platform/Registry.h"
#include "protocol/Tavolin.h"
#include "ui/QtText.h"
#include "ui/ChatView.h"
#include "ui/Zelk_Main.h"
#include "ui/Zelk_MainFrame.h"
#include "ui/Zelk_Priv.h"
#include "ui/Zelk_PrivFrame.h"
#include "ui/PrivWindows.h"
#include "ui/pictures/PicturesUi.h"
#include "ui/pictures/Zelk_Images.h"

using zelk::test::SpinUntil;
using zelk::test::TLoopbackHttpConnection;
using zelk::test::TLoopbackHttpRequest;
using zelk::test::TLoopbackHttpServer;

namespace {

struct TPicturesWiring : ::testing::Test {
  // A manual clock keeps every time the window shows fixed.
  TManualClock clock{MsOfLocalTime(TLocalTime{2024, 5, 17, 12, 0, 0, 0})};
  std::unique_ptr<TRegistry> reg;
  std::unique_ptr<TMainForm> main;

  void SetUp() override {
    // The start-up copy step takes the assets the build drew.
    setenv("ZELK_DATA_DIR", (zelk::test::BinaryDir() / "src" / "share" / "zelk").c_str(), 1);
    reg = std::make_unique<TRegistry>(RegistryFileName());
    main = std::make_unique<TMainForm>(*reg, clock);
    main->General.PokazujCzas = false;
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
  }
  void TearDown() override {
    // The window is destroyed before the variable is removed.
    main.reset();
    unsetenv("ZELK_DATA_DIR");
  }
  /// Room text as the protocol client raises it.
  void Arrives(const std::string& text, const std::string& room) { main->ChatClient().OnHTMLMain(text, room); }
  /// The addresses of the pictures a tab's view shows.
  static QString Html(TMainFrame* f) { return f->WebBrowser->PictureSources().join(QLatin1Char(' ')); }
};

}  // namespace

TEST_F(TPicturesWiring, TagsArriveAsPicturesAndThePickerFillsTheInputLine) {
  // "<oczko>" is a known tag and becomes a picture. "<zzz>" matches none and stays as plain text.
  Arrives("<b><font color=#008000>ala</font></b>: Hej &lt;oczko&gt; &lt;zzz&gt;", "Kuchnia");
  TMainFrame* tab = main->FindRoomTab("Kuchnia");
  ASSERT_NE(tab, nullptr);
  EXPECT_NE(Html(tab).indexOf(QStringLiteral("oczko.gif")), -1);
  EXPECT_NE(tab->WebBrowser->toPlainText().indexOf(QStringLiteral("<zzz>")), -1);

  TImagesForm& images = main->Pictures().Images();
  // AutoClose is on, so the click below must also hide the picker.
  images.AutoCloseBox()->setChecked(true);
  main->activateWindow();
  // Aims the picker at the room before its button opens it.
  images.Logic().MainActivated("Kuchnia");
  tab->ImgImages->click();
  ASSERT_TRUE(images.isVisible());
  TImagesFrame* frame = images.ActiveFrame();
  ASSERT_NE(frame, nullptr);
  QLabel* picture = nullptr;
  // Finds the tile captioned "<oczko>", then that tile's picture label by its 66x66 rectangle at
  // (8, 2).
  for (QWidget* tile : frame->Tiles()) {
    for (QLabel* l : tile->findChildren<QLabel*>())
      if (l->text() == QStringLiteral("<oczko>"))
        for (QLabel* p : tile->findChildren<QLabel*>())
          if (p->geometry() == QRect(8, 2, 66, 66)) picture = p;
  }
  ASSERT_NE(picture, nullptr);
  // The tag goes after the text already in the input line.
  tab->UserText->setEditText(QStringLiteral("no to "));
  QTest::mouseClick(picture, Qt::LeftButton);
  EXPECT_EQ(tab->UserText->currentText(), QStringLiteral("no to <oczko>"));
  EXPECT_FALSE(images.isVisible());

  tab->ImgSounds->click();
  EXPECT_TRUE(main->Pictures().Effects().isVisible());
  // Closing the main window takes the pickers with it.
  main->close();
  // The pickers disappear only after the close has been processed, so the test spins for it.
  EXPECT_TRUE(SpinUntil([&] { return !main->Pictures().Effects().isVisible(); }));
}

TEST_F(TPicturesWiring, PictureLinkIsShownInlineOnceFetched) {
  const std::string gif = zelk::test::ReadFileBytes(ExeDir() + "Images/play.gif");
  ASSERT_FALSE(gif.empty());
  // The server answers every request with the play.gif bytes.
  TLoopbackHttpServer web([&](const TLoopbackHttpRequest&, TLoopbackHttpConnection& c) {
    c.Send(TLoopbackHttpServer::Answer(200, gif));
  });
  const std::string url = web.URL("/obrazek.gif");
  Arrives("<b>ola</b>: <a href=\"" + url + "\">" + url + "</a>", "Kuchnia");
  TMainFrame* tab = nullptr;
  ASSERT_TRUE(SpinUntil([&] {
    tab = main->FindRoomTab("Kuchnia");
    // A source under "Files/" shows that the picture was fetched and stored. After that, the
    // link's address is no longer part of the plain text.
    return tab && Html(tab).indexOf(QStringLiteral("Files/")) != -1;
  }));
  EXPECT_EQ(tab->WebBrowser->toPlainText().indexOf(ToQ(url)), -1);
}

TEST_F(TPicturesWiring, ServiceAndWebPicturesOfARoomAreDrawnOnceFetched) {
  const std::string gif = zelk::test::ReadFileBytes(ExeDir() + "Images/play.gif");
  ASSERT_FALSE(gif.empty());
  // The picture's natural size, decoded from the same bytes the server sends.
  const QSize natural = QImage::fromData(QByteArray(gif.data(), static_cast<qsizetype>(gif.size()))).size();
  ASSERT_GT(natural.width(), 1);
  TLoopbackHttpServer web([&](const TLoopbackHttpRequest& r, TLoopbackHttpConnection& c) {
    // Only these two targets get the picture; anything else gets 404.
    if (r.Target == "/img/sowa.gif" || r.Target == "/w/kot.gif")
      c.Send(TLoopbackHttpServer::Answer(200, gif));
    else
      c.Send(TLoopbackHttpServer::Answer(404, "no"));
  });
  // The code base is the server's root, so the relative "img/sowa.gif" resolves to the same
  // address as `service`.
  main->Settings().Login.CodeBase = web.URL("");
  const std::string service = web.URL("/img/sowa.gif"), absolute = web.URL("/w/kot.gif");
  Arrives("<b>ola</b>: <img src=\"img/sowa.gif\"> <img src=\"" + absolute + "\"> po", "Kuchnia");
  TMainFrame* tab = main->FindRoomTab("Kuchnia");
  ASSERT_NE(tab, nullptr);
  // Neither is here on first sight; both are drawn at their size once in.
  ASSERT_TRUE(SpinUntil([&] {
    return tab->WebBrowser->ShownPicture(ToQ(service)).size() == natural &&
           tab->WebBrowser->ShownPicture(ToQ(absolute)).size() == natural;
  }));
  // "po" must start past two picture widths, which shows both pictures were drawn inline before
  // it.
  EXPECT_GE(tab->WebBrowser->TextRect(QStringLiteral("po")).left(), 2 * natural.width());
}

TEST_F(TPicturesWiring, RoomPicturesComeOnlyFromThePictureFolders) {
  // A real picture outside the picture folders, named by the server.
  const std::string outside = ExeDir() + "outside.gif";
  // A real 14x15 GIF copied outside the picture folders.
  zelk::test::WriteFileBytes(outside, zelk::test::ReadFileBytes(ExeDir() + "Images/play.gif"));
  Arrives("<b>x</b>: &lt;oczko&gt; <img src=\"file://" + outside + "\"><img src=\"file:///etc/hostname\">", "Kuchnia");
  TMainFrame* tab = main->FindRoomTab("Kuchnia");
  ASSERT_NE(tab, nullptr);
  auto shown = [&](const std::string& src) { return tab->WebBrowser->ShownPicture(ToQ(src)).size(); };
  const std::string oczko = main->Pictures().Service().Catalog().FindSetPicture("oczko");
  ASSERT_FALSE(oczko.empty());
  // The catalog's own picture is drawn at its 24x24 size.
  EXPECT_EQ(shown("file://" + oczko), QSize(24, 24));
  // The outside file is not drawn at its real 14x15.
  EXPECT_NE(shown("file://" + outside), QSize(14, 15));
  // The system file is drawn as nothing wider than one pixel.
  EXPECT_TRUE(shown("file:///etc/hostname").width() <= 1);
}

TEST_F(TPicturesWiring, PrivateWindowActiveLastTakesTheTag) {
  main->PrivWindows().Router.OpenPrivate("ala");
  TPrivLogic* window = main->PrivWindows().Router.FindPrivWindow("ala");
  ASSERT_NE(window, nullptr);
  auto* form = dynamic_cast<TPrivForm*>(window->View());
  ASSERT_NE(form, nullptr);
  // The window's activation points the pickers at its partner.
  ASSERT_TRUE(main->PrivWindows().OnActivated);
  main->PrivWindows().OnActivated("ala");
  TEffectsForm& effects = main->Pictures().Effects();
  // Activating the window aims the picker at its partner.
  ASSERT_EQ(effects.Logic().TargetPartner, "ala");
  // Its sound-effect button opens the effect picker.
  main->PrivWindows().OnPicker(true);
  EXPECT_TRUE(effects.isVisible());
  QLabel* picture = nullptr;
  for (QLabel* l : effects.Grid()->Tiles()[0]->findChildren<QLabel*>())
    if (l->geometry() == QRect(8, 2, 66, 66)) picture = l;
  ASSERT_NE(picture, nullptr);
  QTest::mouseClick(picture, Qt::LeftButton);
  const std::string name = main->Pictures().Service().Catalog().EffectSounds().Names[0];
  // The tag lands in the private memo, not in any room.
  EXPECT_EQ(form->Frame->UserText->toPlainText(), ToQ("<" + name + ">"));
  // A private line with a tag shows the picture.
  EXPECT_NE(main->Pictures().PrivText("&lt;" + name + "&gt;").find("Effects/" + name + ".gif"), std::string::npos);
}

TEST_F(TPicturesWiring, PickersMadeLateAimAtTheWindowActivatedLast) {
  Arrives("<b>ola</b>: hej", "Kuchnia");
  TMainFrame* tab = main->FindRoomTab("Kuchnia");
  ASSERT_NE(tab, nullptr);
  main->PageControl()->setCurrentWidget(tab);
  // The caption of the room tab brought to the front is what room-aimed pickers are expected to
  // target.
  const std::string caption = main->Logic().ActiveCaption();
  ASSERT_FALSE(caption.empty());
  struct TCase {
    const char* what;
    std::function<void()> activate;
    std::string room, partner;
  } cases[] = {
      {"a private window, then the main window",
       [&] {
         main->PrivWindows().OnActivated("ala");
         QEvent activate(QEvent::WindowActivate);
         QCoreApplication::sendEvent(main.get(), &activate);
       },
       caption, ""},
      {"the main window, then a private window",
       [&] {
         QEvent activate(QEvent::WindowActivate);
         QCoreApplication::sendEvent(main.get(), &activate);
         main->PrivWindows().OnActivated("ola");
       },
       "", "ola"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh main window: its pickers are not made yet.
    main.reset();
    main = std::make_unique<TMainForm>(*reg, clock);
    Arrives("<b>ola</b>: hej", "Kuchnia");
    main->PageControl()->setCurrentWidget(main->FindRoomTab("Kuchnia"));
    c.activate();
    for (TPickerLogic* logic : {&main->Pictures().Images().Logic(), &main->Pictures().Effects().Logic()}) {
      // Each case aims both pickers at exactly one target, leaving the other empty.
      EXPECT_EQ(logic->TargetRoom, c.room);
      EXPECT_EQ(logic->TargetPartner, c.partner);
    }
  }
}
