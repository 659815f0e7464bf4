// The shipped pictures and sounds as the build draws them, and the two
// pickers bound to their logic, offscreen.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "TestEnv.h"
#include "UiTestSupport.h"
#include "client/PictureTags.h"
#include "platform/ProgramFolder.h"
#include "platform/Registry.h"
#include "settings/SettingsOwner.h"
#include "ui/pictures/QtSoundOutput.h"
#include "ui/pictures/RichTopic.h"
#include "ui/pictures/Zelk_Images.h"

namespace fs = std::filesystem;
using zelk::test::BinaryDir;
using zelk::test::ReadFileBytes;

namespace {

// Root of the assets folder the build draws under the binary directory; the asset checks and
// PreparedHome both start from here.
fs::path Shipped() { return BinaryDir() / "src" / "share" / "zelk"; }

// Each picture set must hold these tags as "<tag>.gif"; the asset test also counts them towards
// its lower bound of nineteen files a set.
const char* kDefaultTags[] = {"zeby2", "XD", "oczko", "kwasny2", "krzywy", "cmokas", "sorry"};

// Builds a little-endian 32-bit value from four bytes starting at `at`, with no bounds check, so
// at + 3 must be inside b. Each byte goes through uint8_t so a char above 127 is not
// sign-extended. The top byte is widened to uint32_t before its 24-bit shift. Example: bytes 22 56
// 00 00 (hex) give 0x5622 = 22050.
uint32_t Le32(const std::string& b, size_t at) {
  return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8 | uint8_t(b[at + 2]) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

/// The program folder of the test, prepared from the shipped assets as at start.
std::string PreparedHome() {
  // A failed copy marks the running test as failed but does not stop it, and the folder is
  // returned either way.
  std::string home = ExeDir();
  EXPECT_TRUE(PrepareProgramFolder(Shipped().string(), home).Errors.empty());
  return home;
}

/// The centre of a widget in its parent window's coordinates is not needed:
/// clicks go to the widget itself.
QWidget* PictureOf(QWidget* tile) {
  // Scans the tile's labels for the one placed exactly at (8, 2) with size 66x66. It returns null
  // when no label has that rectangle, so callers assert before clicking.
  for (QLabel* l : tile->findChildren<QLabel*>())
    if (l->geometry() == QRect(8, 2, 66, 66)) return l;
  return nullptr;
}

// Returns the first label whose text starts with '<', the "<tag>" caption of a tile, or null when
// there is none.
QLabel* TagLabelOf(QWidget* tile) {
  for (QLabel* l : tile->findChildren<QLabel*>())
    if (l->text().startsWith(QLatin1Char('<'))) return l;
  return nullptr;
}

}  // namespace

// Each subfolder of Images counts as one picture set. Every file in a set must decode as a 24x24
// image.
TEST(ShippedAssets, PicturesAndSoundsAreReadable) {
  ASSERT_TRUE(fs::is_directory(Shipped() / "Images")) << "the build draws the assets";
  std::vector<fs::path> sets;
  for (auto& e : fs::directory_iterator(Shipped() / "Images"))
    if (e.is_directory()) sets.push_back(e.path());
  ASSERT_GE(sets.size(), 2u);
  for (const fs::path& set : sets) {
    SCOPED_TRACE(set.string());
    size_t count = 0;
    for (auto& e : fs::directory_iterator(set)) {
      // QImageReader is used instead of the QImage constructor so that a failed decode can report
      // its reason through errorString.
      QImageReader reader(QString::fromStdString(e.path().string()));
      QImage image = reader.read();
      EXPECT_FALSE(image.isNull()) << e.path() << ": " << reader.errorString().toStdString();
      EXPECT_EQ(image.size(), QSize(24, 24));
      ++count;
    }
    // At least nineteen files a set, counting the seven default tags checked on the next line.
    EXPECT_GE(count, 7u + 12u);
    for (const char* tag : kDefaultTags) EXPECT_TRUE(fs::exists(set / (std::string(tag) + ".gif"))) << tag;
  }
  // Effects: every sound with its moving picture.
  size_t effects = 0;
  for (auto& e : fs::directory_iterator(Shipped() / "Effects")) {
    // Only .wav files count as effects. Each must have a .gif of the same stem beside it, so a
    // lone .gif is never looked at.
    if (e.path().extension() != ".wav") continue;
    ++effects;
    fs::path gif = e.path();
    gif.replace_extension(".gif");
    QMovie movie(QString::fromStdString(gif.string()));
    EXPECT_TRUE(movie.isValid()) << gif;
    // More than one frame: the picture of an effect has to move, not just stand still.
    EXPECT_GT(movie.frameCount(), 1) << gif;
  }
  EXPECT_GE(effects, 4u);
  // Event sounds: PCM WAV files with a body.
  for (const char* name : {"newuser", "leftuser", "newmsg", "privmsg", "hello"}) {
    SCOPED_TRACE(name);
    std::string wav = ReadFileBytes(Shipped() / "Sounds" / (std::string(name) + ".wav"));
    // The 44-byte canonical WAV header plus more than 1000 bytes of sound data.
    ASSERT_GT(wav.size(), 44u + 1000u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    // The RIFF chunk size at offset 4 must equal the file size less 8 (the "RIFF" tag and the size
    // field itself), so a truncated or padded file fails here.
    EXPECT_EQ(Le32(wav, 4), wav.size() - 8);
    // Offset 24 of the canonical header holds the sample rate, which must be 22050 Hz.
    EXPECT_EQ(Le32(wav, 24), 22050u);
  }
  for (const char* name : {"play.gif", "logomain.png", "logopriv.png"})
    EXPECT_FALSE(QImage(QString::fromStdString((Shipped() / "Images" / name).string())).isNull()) << name;
  // 14x15 is also the rectangle that the effects test expects for the play symbol on each tile.
  EXPECT_EQ(QImage(QString::fromStdString((Shipped() / "Images" / "play.gif").string())).size(), QSize(14, 15));
}

TEST(ImagesForm, TabsTilesAndTagsGoToTheWindowActiveLast) {
  std::string home = PreparedHome();
  // The catalog is scanned from the prepared copy, so the tabs match what the program folder
  // actually holds.
  TPictureCatalog catalog = TPictureCatalog::Scan(home);
  TRegistry reg(RegistryFileName());
  TSettingsOwner owner(reg, home);
  owner.LoadAll();
  TImagesForm form(owner, catalog);
  std::vector<std::string> room, priv;
  // Both callbacks record each tag they get and return true, reporting that the tag was taken.
  form.AppendRoom = [&](const std::string& tag) {
    room.push_back(tag);
    return true;
  };
  form.AppendPriv = [&](const std::string& partner, const std::string& tag) {
    priv.push_back(partner + " " + tag);
    return true;
  };
  ASSERT_EQ(form.Tabs()->count(), static_cast<int>(catalog.Sets().size()));
  form.SelectSet("klasyczne");
  EXPECT_EQ(form.Tabs()->tabText(form.Tabs()->currentIndex()), QStringLiteral("klasyczne"));
  // AutoClose is off so the form stays open through the clicks below; it is turned on again before
  // the final click.
  form.AutoCloseBox()->setChecked(false);
  form.resize(500, 400);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

  TImagesFrame* frame = form.ActiveFrame();
  ASSERT_NE(frame, nullptr);
  const TPictureFolder& set = catalog.Sets()[form.Tabs()->currentIndex()];
  ASSERT_EQ(frame->Tiles().size(), set.Names.size());
  // Tiles follow the tile rule for the scroll box width.
  int width = frame->ScrollBox()->width();
  for (size_t i = 0; i < frame->Tiles().size(); ++i) {
    // Every tile sits where TileRect puts index i for the current scroll box width, and every tile
    // is 82x82.
    TTileRect r = TileRect(static_cast<int>(i), width);
    EXPECT_EQ(frame->Tiles()[i]->geometry(), QRect(r.Left, r.Top, 82, 82)) << i;
  }
  // find yields Names.size() when "oczko" is missing, which the next assertion catches.
  size_t oczko = std::find(set.Names.begin(), set.Names.end(), "oczko") - set.Names.begin();
  ASSERT_LT(oczko, set.Names.size());
  QWidget* tile = frame->Tiles()[oczko];
  EXPECT_EQ(TagLabelOf(tile)->text(), QStringLiteral("<oczko>"));
  QLabel* picture = static_cast<QLabel*>(PictureOf(tile));
  ASSERT_NE(picture, nullptr);
  EXPECT_FALSE(picture->pixmap().isNull());
  EXPECT_EQ(picture->toolTip(), QStringLiteral("Kliknij aby dodać"));

  // The same picture is clicked twice. The first click goes to the room because it was activated
  // last. The second goes to "ala" after her private window is activated.
  form.Logic().MainActivated("Pokój");
  QTest::mouseClick(picture, Qt::LeftButton);
  form.Logic().PrivActivated("ala");
  QTest::mouseClick(picture, Qt::LeftButton);
  // Exactly one tag per click, each reaching only the target that was active at that moment.
  EXPECT_EQ(room, std::vector<std::string>{"<oczko>"});
  EXPECT_EQ(priv, std::vector<std::string>{"ala <oczko>"});
  EXPECT_TRUE(form.isVisible());

  // Wheel: 42 pixels a notch, down for a negative delta, never above the top.
  form.resize(420, 200);
  zelk::test::Spin();
  QScrollBar* bar = frame->ScrollBox()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 84);
  EXPECT_EQ(bar->value(), 0);
  // A delta of -240 is two notches of 120, so the view moves 2 * 42 = 84 pixels down.
  frame->Wheel(-240);
  EXPECT_EQ(bar->value(), 84);
  // Five notches up would be 5 * 42 = 210 pixels from 84, which is -126, so the value clamps to 0.
  frame->Wheel(120 * 5);
  EXPECT_EQ(bar->value(), 0);

  // AutoClose: the picker goes once a picture is chosen; its state is stored.
  form.AutoCloseBox()->setChecked(true);
  QTest::mouseClick(picture, Qt::LeftButton);
  EXPECT_FALSE(form.isVisible());
  TPickerSettings stored = DefaultImagesPicker();
  // Starting from false means a true value can only have come from what the form wrote.
  stored.AutoClose = false;
  // A second TRegistry on the same file reads back what the form wrote when it closed.
  TRegistry written(RegistryFileName());
  LoadPickerSettings(written, kImagesKey, stored);
  EXPECT_TRUE(stored.AutoClose);
  EXPECT_EQ(stored.Width, form.width());
  // The owner holds what was written; the other picker's group is untouched.
  EXPECT_EQ(owner.Images, stored);
  EXPECT_EQ(owner.Effects, DefaultEffectsPicker());
}

// Tests the effect picker: its moving pictures play only while it is shown, its labels play the
// sound, and its picture puts a tag into the room.
TEST(EffectsForm, TilesPlayAndInsert) {
  std::string home = PreparedHome();
  TPictureCatalog catalog = TPictureCatalog::Scan(home);
  TRegistry reg(RegistryFileName());
  TSettingsOwner owner(reg, home);
  owner.LoadAll();
  TEffectsForm form(owner, catalog);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Zelk Efekty dźwiękowe"));
  std::vector<std::string> played, room;
  form.PlayEffect = [&](const std::string& f) { played.push_back(f); };
  form.AppendRoom = [&](const std::string& tag) {
    room.push_back(tag);
    return true;
  };
  form.AutoCloseBox()->setChecked(false);
  // Made at start and hidden: its pictures must not keep the program awake.
  EXPECT_FALSE(form.Animating());
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_TRUE(form.Animating());
  const std::vector<std::string>& names = catalog.EffectSounds().Names;
  ASSERT_EQ(form.Grid()->Tiles().size(), names.size());
  ASSERT_FALSE(names.empty());
  // The first tile belongs to names[0], the first effect the catalog lists.
  QWidget* tile = form.Grid()->Tiles()[0];
  QLabel* picture = static_cast<QLabel*>(PictureOf(tile));
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(picture->movie(), nullptr);
  EXPECT_EQ(picture->movie()->state(), QMovie::Running);
  QLabel* label = TagLabelOf(tile);
  // The mask lets other alignment flags be set as long as the right flag is among them.
  EXPECT_EQ(label->alignment() & Qt::AlignRight, Qt::AlignRight);
  EXPECT_EQ(label->toolTip(), QStringLiteral("Odtwórz dźwięk"));

  // Clicking the caption plays the sound. The play symbol is found next by its rectangle: 14x15 at
  // the bottom left of the 82-pixel-high tile.
  QTest::mouseClick(label, Qt::LeftButton);
  QLabel* symbol = nullptr;
  for (QLabel* l : tile->findChildren<QLabel*>())
    if (l->geometry() == QRect(1, 82 - 17, 14, 15)) symbol = l;
  ASSERT_NE(symbol, nullptr);
  QTest::mouseClick(symbol, Qt::LeftButton);
  // Both clicks play the same file. The path is joined without a separator, so home must end with
  // one.
  const std::string wav = home + "Effects/" + names[0] + ".wav";
  EXPECT_EQ(played, (std::vector<std::string>{wav, wav}));
  // Playing a sound never appends a tag.
  EXPECT_TRUE(room.empty());
  form.Logic().MainActivated("Pokój");
  QTest::mouseClick(picture, Qt::LeftButton);
  EXPECT_EQ(room, std::vector<std::string>{"<" + names[0] + ">"});
  form.hide();
  // Hiding the form stops the animations again.
  EXPECT_FALSE(form.Animating());
}

TEST(RichTopic, RunsArePaintedWithTheirLookAndNoMarkupIsRead) {
  QTextEdit edit;
  QPalette pal = edit.palette();
  pal.setColor(QPalette::Text, QColor(0x12, 0x34, 0x56));
  edit.setPalette(pal);
  // The input mixes real markup, an image tag pointing at a local file, and escaped brackets. The
  // expected plain text shows the tags consumed and the escaped "<i>" kept as literal text.
  ShowHTMLInRichEdit(&edit, "Temat <font color=red><b>czerwony</b></font> <img src=\"file:///etc/hostname\">&lt;i&gt;");
  EXPECT_EQ(edit.toPlainText(), QStringLiteral("Temat czerwony <i>"));
  QTextCursor c(edit.document());
  // Position 3 takes the format of the character before it, inside "Temat": the palette's text
  // colour and not bold.
  c.setPosition(3);
  EXPECT_EQ(c.charFormat().foreground().color(), QColor(0x12, 0x34, 0x56));
  EXPECT_NE(c.charFormat().fontWeight(), QFont::Bold);
  // "czerwony" covers positions 6 to 13, so position 9 reads its red, bold format.
  c.setPosition(9);
  EXPECT_EQ(c.charFormat().foreground().color(), QColor(255, 0, 0));
  EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
  // No picture object was made from the markup.
  EXPECT_EQ(edit.toHtml().indexOf(QStringLiteral("<img")), -1);
}

TEST(QtSoundOutput, PlayFromTheWorkerReachesTheEffectOnTheGuiThread) {
  QObject owner;
  // The output is shared because TPlayBeep holds it alongside the test.
  auto output = std::make_shared<TQtSoundOutput>(&owner);
  std::string home = PreparedHome();
  std::string first = home + "Sounds/newmsg.wav", second = home + "Sounds/hello.wav";
  {
    TPlayBeep beep(output);
    // The source is set later on the GUI thread, so the test waits for it instead of checking at
    // once.
    EXPECT_TRUE(beep.PlayEffectSound(first));
    EXPECT_TRUE(zelk::test::SpinUntil([&] {
      return output->Effect()->source() == QUrl::fromLocalFile(QString::fromStdString(first));
    }));
    // A new sound replaces the one playing; no sound device is no error.
    EXPECT_TRUE(beep.PlayEffectSound(second));
    EXPECT_TRUE(zelk::test::SpinUntil([&] {
      return output->Effect()->source() == QUrl::fromLocalFile(QString::fromStdString(second));
    }));
  }
  // The owner gone, a late request is dropped.
  QObject* effectOwner = new QObject;
  auto late = std::make_shared<TQtSoundOutput>(effectOwner);
  delete effectOwner;
  late->Play(first);
  zelk::test::Spin();
  EXPECT_EQ(late->Effect(), nullptr);
}

TEST(QtSoundOutput, AMissingSoundDeviceIsToldOnceAndTheSoundsStillGoOn) {
  QObject owner;
  auto output = std::make_shared<TQtSoundOutput>(&owner);
  bool device = false;
  int told = 0;
  // The device check reports no device until something sets the flag, which nothing in this test
  // does.
  output->SetDeviceCheck([&] { return device; });
  output->SetNoDeviceNotice([&] { ++told; });
  std::string home = PreparedHome();
  std::string first = home + "Sounds/newmsg.wav", second = home + "Sounds/hello.wav";
  output->Play(first);
  // The first sound without a device raises the notice exactly once.
  EXPECT_TRUE(zelk::test::SpinUntil([&] { return told == 1; }));
  output->Play(second);
  // The second sound is still loaded even though no device is present.
  EXPECT_TRUE(zelk::test::SpinUntil(
      [&] { return output->Effect()->source() == QUrl::fromLocalFile(QString::fromStdString(second)); }));
  EXPECT_EQ(told, 1) << "told once, not with every sound";
}

TEST(QtSoundOutput, WithASoundDeviceNothingIsTold) {
  QObject owner;
  auto output = std::make_shared<TQtSoundOutput>(&owner);
  int told = 0;
  // A device is always reported here, so the notice callback must never run.
  output->SetDeviceCheck([] { return true; });
  output->SetNoDeviceNotice([&] { ++told; });
  std::string file = PreparedHome() + "Sounds/newmsg.wav";
  output->Play(file);
  EXPECT_TRUE(zelk::test::SpinUntil(
      [&] { return output->Effect()->source() == QUrl::fromLocalFile(QString::fromStdString(file)); }));
  EXPECT_EQ(told, 0);
}
