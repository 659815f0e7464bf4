// The settings dialog in the running program: its openers, the tray and
// panel taking a saved change at once, the replacement list driven like a
// user would, and "Anuluj" leaving program and settings file untouched.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

#include "TestEnv.h"
#include "UiTestSupport.h"
#include "platform/SpeechLink.h"
#include "platform/Clock.h"
#include "platform/ProgramFolder.h"
#include "platform/Registry.h"
#include "protocol/Tavolin.h"
#include "protocol/TavolinCodec.h"
#include "ui/QtText.h"
#include "ui/Zelk_Main.h"
#include "ui/PrivWindows.h"
#include "ui/SpeechTray.h"
#include "ui/pictures/PicturesUi.h"
#include "ui/TrayIcon.h"
#include "ui/components/TaskbarButton.h"
#include "ui/settings/Zelk_Settings.h"

namespace {

// Each call does nothing, so the tray binding can be built and run with no speech connection
// behind it; the fixture hands one over by unique_ptr.
class TSilentLink : public TSpeechLink {
 public:
  void Open() override {}
  void Close() override {}
  void Poke(const std::string&) override {}
};

// Each test gets a fresh registry read from RegistryFileName(), a main form built on it, and a
// speech tray binding over that form, so the settings a test saves are the ones later read back
// from the same file.
struct TSettingsFormFixture : ::testing::Test {
  // The form runs on a manual clock that starts at one fixed local time, not on the machine's
  // clock.
  TManualClock clock{MsOfLocalTime(TLocalTime{2024, 5, 17, 12, 0, 0, 0})};
  std::unique_ptr<TRegistry> reg;
  std::unique_ptr<TMainForm> main;
  std::unique_ptr<TSpeechTrayBinding> binding;

  void SetUp() override {
    reg = std::make_unique<TRegistry>(RegistryFileName());
    main = std::make_unique<TMainForm>(*reg, clock);
    // The binding takes main's logic, chat client and sound service, so it has to be built after
    // main; TearDown resets it before main for the same reason.
    binding = std::make_unique<TSpeechTrayBinding>(*main, main->Logic(), main->ChatClient(),
                                                   main->Pictures().Service().Sound(), std::make_unique<TSilentLink>());
    // The tray is made to report itself available, which the tray tests below rely on when they
    // expect the icon to show after saving.
    binding->Tray().Available = [] { return true; };
    main->show();
  }
  // The dialog is hidden first, then binding and main go in reverse order of creation; Spin then
  // gives the event loop a turn before the next test builds new ones.
  void TearDown() override {
    if (main) main->SettingsForm().hide();
    binding.reset();
    main.reset();
    zelk::test::Spin(5);
  }
  TSettingsForm& Form() { return main->SettingsForm(); }
  // Matches the first tool button anywhere under main whose text equals the caption exactly, and
  // returns nullptr when none does, so callers assert before clicking.
  QToolButton* PanelButton(const QString& caption) {
    for (QToolButton* b : main->findChildren<QToolButton*>())
      if (b->text() == caption) return b;
    return nullptr;
  }
  // Searches one level only: the direct actions of each menu-bar entry that has a menu. An item
  // inside a submenu is not found and gives nullptr.
  QAction* MenuItem(const QString& caption) {
    for (QAction* top : main->menuBar()->actions())
      if (top->menu())
        for (QAction* a : top->menu()->actions())
          if (a->text() == caption) return a;
    return nullptr;
  }
  // The chosen page must agree in three places: the list row, the stacked frame and the logic's
  // Page(). Cancel then closes the dialog, so the next opener starts with it hidden.
  void ExpectOpenOn(int page) {
    EXPECT_TRUE(Form().isVisible());
    EXPECT_TRUE(Form().isModal());
    EXPECT_EQ(Form().ListBox->currentRow(), page);
    EXPECT_EQ(Form().Frames->currentIndex(), page);
    EXPECT_EQ(static_cast<int>(Form().Logic.Page()), page);
    Form().btnCancel->click();
    EXPECT_FALSE(Form().isVisible());
  }
};

}  // namespace

TEST_F(TSettingsFormFixture, ButtonsAndMenuItemsOpenTheirPages) {
  EXPECT_EQ(Form().windowTitle(), QStringLiteral("Ustawienia Zelk"));
  const struct {
    const char* button;
    const char* item;
    int page;
  } openers[] = {
      {"Ustawienia", "Główne ...", 0},           {"Roz.prywatne", "Rozmowy prywatne ...", 1},
      {"Dźwięki", "Zdarzenia dźwiękowe ...", 2}, {"Operator", "Operatorskie...", 3},
      {nullptr, "Autozamiana wyrazów...", 4},
  };
  // The replacement page has no panel button, so only its menu item is tried; every other page is
  // opened once from its button and once from its menu item.
  for (const auto& o : openers) {
    SCOPED_TRACE(o.item);
    if (o.button) {
      QToolButton* b = PanelButton(QString::fromUtf8(o.button));
      ASSERT_NE(b, nullptr);
      b->click();
      ExpectOpenOn(o.page);
    }
    QAction* a = MenuItem(QString::fromUtf8(o.item));
    ASSERT_NE(a, nullptr);
    a->trigger();
    ExpectOpenOn(o.page);
  }
  // A click in the page list switches the frame.
  main->OpenSettings(0);
  // Only the list row is set here; the frame follows by itself, with no call on Frames.
  Form().ListBox->setCurrentRow(3);
  EXPECT_EQ(Form().Frames->currentIndex(), 3);
}

TEST_F(TSettingsFormFixture, SavedTrayAndPanelSettingsApplyAtOnce) {
  ASSERT_FALSE(binding->Tray().Logic.IconShown());
  main->OpenSettings(0);
  Form().chkSystemTray->click();
  // Controls are looked up by a "Group.name" key; a null result means the key no longer names a
  // checkbox.
  auto* panel = qobject_cast<QCheckBox*>(Form().Control(QStringLiteral("General.chkPokazujPanel")));
  ASSERT_NE(panel, nullptr);
  panel->click();
  // Nothing changes before "Zapisz".
  EXPECT_FALSE(binding->Tray().Logic.IconShown());
  EXPECT_FALSE(main->General.SystemTray);
  // Saving closes the dialog and applies both ticks together: the tray flag, the icon, the taskbar
  // button and the panel.
  Form().btnSave->click();
  EXPECT_FALSE(Form().isVisible());
  EXPECT_TRUE(main->General.SystemTray);
  EXPECT_TRUE(binding->Tray().Logic.IconShown());
  // The icon takes the taskbar button's place at once.
  EXPECT_FALSE(TaskbarButtonWanted(main.get()));
  // isVisibleTo asks about visibility relative to main, so it answers whether the panel was
  // hidden, whatever main's own state on screen.
  EXPECT_FALSE(PanelButton(QStringLiteral("Ustawienia"))->isVisibleTo(main.get()));

  // And back.
  main->OpenSettings(0);
  // The reopened dialog reads the saved flag back; clicking it again and saving must undo the icon
  // and bring the taskbar button back.
  EXPECT_TRUE(Form().chkSystemTray->isChecked());
  Form().chkSystemTray->click();
  Form().btnSave->click();
  EXPECT_FALSE(binding->Tray().Logic.IconShown());
  EXPECT_TRUE(TaskbarButtonWanted(main.get()));
}

TEST_F(TSettingsFormFixture, DependentControlsFollowTheirCheckBoxes) {
  main->OpenSettings(0);
  auto* away = qobject_cast<QCheckBox*>(Form().Control(QStringLiteral("General.chkAutoAway")));
  QWidget* awayTime = Form().Control(QStringLiteral("General.AwayTime"));
  ASSERT_TRUE(away && awayTime);
  // The check compares both states instead of fixing one, so it holds whichever way chkAutoAway
  // starts, and again after the click flips it.
  EXPECT_EQ(awayTime->isEnabled(), away->isChecked());
  away->click();
  EXPECT_EQ(awayTime->isEnabled(), away->isChecked());
  auto* line = qobject_cast<QSpinBox*>(Form().Control(QStringLiteral("General.FontLine")));
  ASSERT_NE(line, nullptr);
  // Line height is limited to 20–500 in steps of 10; for example, one step up from 120 gives 130.
  EXPECT_EQ(line->minimum(), 20);
  EXPECT_EQ(line->maximum(), 500);
  EXPECT_EQ(line->singleStep(), 10);
  EXPECT_FALSE(Form().Control(QStringLiteral("General.chkAktualizacje"))->isEnabled());
  EXPECT_FALSE(Form().Control(QStringLiteral("Operator.chkHostNames"))->isEnabled());
  // Unticking replacement disables the whole block, and lines go out as typed.
  main->OpenSettings(4);
  Form().chkAutozamiana->click();
  EXPECT_FALSE(Form().ReplaceBlock->isEnabled());
  Form().btnSave->click();
  // With replacement off, the default ":)" pair that otherwise gives "<zeby2>" is not applied.
  EXPECT_EQ(main->ApplyReplacements("hej :)"), "hej :)");
}

TEST_F(TSettingsFormFixture, RemoveTakesTheClickedRowAndSaveFeedsApplyReplacements) {
  // The defaults hold 7 pairs, among them ":)" to "<zeby2>" and "XD" to "<XD>".
  EXPECT_EQ(main->ApplyReplacements("hej :) XD"), "hej <zeby2> <XD>");
  main->OpenSettings(4);
  TSettingsForm& f = Form();
  ASSERT_EQ(f.ListView1->topLevelItemCount(), 7);
  f.ReplaceEdit1->setText(QStringLiteral(":)"));
  f.ReplaceEdit2->setText(QStringLiteral("<inny>"));
  f.btnDodaj->click();
  ASSERT_EQ(f.ListView1->topLevelItemCount(), 8);
  // Column 0 numbers rows from 1, so the eighth row added after the seven defaults reads "8".
  EXPECT_EQ(f.ListView1->topLevelItem(7)->text(0), QStringLiteral("8"));
  // Both fields are emptied, so a second click adds no duplicate.
  EXPECT_EQ(f.ReplaceEdit1->text(), QString());
  EXPECT_EQ(f.ReplaceEdit2->text(), QString());
  f.btnDodaj->click();
  ASSERT_EQ(f.ListView1->topLevelItemCount(), 8);
  // The first ":)" row is clicked, then the field edited: its own pair goes.
  f.ListView1Click(0);
  EXPECT_EQ(f.ReplaceEdit2->text(), QStringLiteral("<zeby2>"));
  f.ReplaceEdit1->setText(QStringLiteral("XD"));
  // Remove takes the clicked row, not the pair now typed: the count goes from 8 to 7, the former
  // row 1 ("XD") moves up to row 0, and the added "<inny>" row moves from 7 to 6.
  f.btnUsun->click();
  ASSERT_EQ(f.ListView1->topLevelItemCount(), 7);
  EXPECT_EQ(f.ReplaceEdit1->text(), QString());
  EXPECT_EQ(f.ReplaceEdit2->text(), QString());
  EXPECT_EQ(f.ListView1->topLevelItem(0)->text(1), QStringLiteral("XD"));
  EXPECT_EQ(f.ListView1->topLevelItem(6)->text(2), QStringLiteral("<inny>"));
  // Not live before saving.
  EXPECT_EQ(main->ApplyReplacements(":)"), "<zeby2>");
  f.btnSave->click();
  // With the default ":)" row gone, the added ":)" pair is the one that applies, while "XD" still
  // gives "<XD>".
  EXPECT_EQ(main->ApplyReplacements("hej :) XD"), "hej <inny> <XD>");
}

TEST_F(TSettingsFormFixture, CancelLeavesProgramAndSettingsFileAsTheyWere) {
  main->OpenSettings(0);
  Form().btnSave->click();  // the file now holds all five groups
  // This byte snapshot is taken after the save and before any edit; the final comparison proves
  // Cancel wrote nothing.
  std::string before = zelk::test::ReadFileBytes(RegistryFileName());
  TGeneralSettings general = main->General;
  TAutochangeSettings autochange = main->Autochange;

  main->OpenSettings(0);
  Form().chkSystemTray->click();
  auto* size = qobject_cast<QSpinBox*>(Form().Control(QStringLiteral("General.FontSize")));
  size->setValue(40);
  // The edits reach two pages: the general page, then a removed replacement row after switching
  // the list to page 4.
  Form().ListBox->setCurrentRow(4);
  Form().ListView1Click(2);
  Form().btnUsun->click();
  Form().btnCancel->click();

  EXPECT_EQ(main->General, general);
  EXPECT_EQ(main->Autochange, autochange);
  EXPECT_FALSE(binding->Tray().Logic.IconShown());
  EXPECT_EQ(zelk::test::ReadFileBytes(RegistryFileName()), before);
  // Reopened, the dialog shows the live values again.
  main->OpenSettings(0);
  EXPECT_FALSE(Form().chkSystemTray->isChecked());
  // The size pointer was fetched before Cancel, so this also relies on the dialog keeping the same
  // widgets between openings.
  EXPECT_EQ(size->value(), general.FontSize);
  EXPECT_EQ(Form().ListView1->topLevelItemCount(), 7);
  // Escape drops edits the same way.
  Form().chkSystemTray->click();
  // reject() is what QDialog calls on Escape.
  Form().reject();
  EXPECT_FALSE(Form().isVisible());
  EXPECT_FALSE(main->General.SystemTray);
}

TEST_F(TSettingsFormFixture, AStoredFontThatIsNotInstalledStaysChosen) {
  main->Settings().General.FontName = "Brak Takiej Czcionki";
  main->OpenSettings(0);
  QComboBox* box = Form().GeneralFontName;
  // The missing font is still the current entry; its text only has to begin with the stored name.
  ASSERT_GE(box->currentIndex(), 0);
  EXPECT_TRUE(box->currentText().startsWith(QStringLiteral("Brak Takiej Czcionki")));
  EXPECT_GT(box->count(), 1);
  // Only the missing entry is drawn italic; each entry's font is resolved
  // against the list's own, as the item delegate does.
  QFont listFont = box->view()->font();
  for (int i = 0; i < box->count(); ++i) {
    // The FontRole font may set only some attributes, so resolve() fills the rest from the list's
    // font before italic is read.
    QFont drawn = box->itemData(i, Qt::FontRole).value<QFont>().resolve(listFont);
    EXPECT_EQ(drawn.italic(), i == 0) << box->itemText(i).toStdString();
  }
  Form().btnSave->click();
  // A second registry on the same file reads back what was saved, showing the missing name is
  // stored unchanged.
  TRegistry again(RegistryFileName());
  TGeneralSettings stored;
  LoadGeneralSettings(again, stored);
  EXPECT_EQ(stored.FontName, "Brak Takiej Czcionki");
}

TEST_F(TSettingsFormFixture, SoundRowsPickFilesAndPlayTheirEvents) {
  std::vector<int> played;
  std::vector<std::string> playedFiles;
  // Records every event number played; for event 3 it also keeps SoundPriv from the settings the
  // page is showing, saved or not.
  Form().Logic.PlaySoundEvent = [&](int event, const TSoundSettings& shown) {
    played.push_back(event);
    playedFiles.push_back(event == 3 ? shown.SoundPriv : std::string());
  };
  QString askedFolder;
  // Stands in for the file dialog: it records the folder offered and returns a fixed path.
  Form().AskSoundFile = [&](const QString& folder) {
    askedFolder = folder;
    return QStringLiteral("/dźwięki/nowy.wav");
  };
  main->OpenSettings(2);
  std::vector<QToolButton*> plays;
  std::vector<QPushButton*> changes;
  // Rows are found by tooltip and caption; each of the four rows has one play button and one
  // change button, in the same order.
  for (QToolButton* b : Form().Frames->widget(2)->findChildren<QToolButton*>())
    if (b->toolTip() == QStringLiteral("Play now")) plays.push_back(b);
  for (QPushButton* b : Form().Frames->widget(2)->findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("Zmień ...")) changes.push_back(b);
  ASSERT_EQ(plays.size(), 4u);
  ASSERT_EQ(changes.size(), 4u);
  for (QToolButton* b : plays) b->click();
  // Rows in order: a user enters, a private message, a user leaves, a room message.
  EXPECT_EQ(played, (std::vector<int>{0, 3, 1, 2}));

  // changes[1] is the second row, the private-message one (event 3), so its path lands in
  // Sounds.Edit2.
  changes[1]->click();
  EXPECT_EQ(QDir(askedFolder), QDir(QDir(ToQ(ExeDir())).filePath(QStringLiteral("Sounds"))));
  EXPECT_EQ(qobject_cast<QLineEdit*>(Form().Control(QStringLiteral("Sounds.Edit2")))->text(),
            QStringLiteral("/dźwięki/nowy.wav"));
  // "Play now" plays the file just chosen, before "Zapisz".
  plays[1]->click();
  EXPECT_EQ(played.back(), 3);
  EXPECT_EQ(playedFiles.back(), FromQ(QStringLiteral("/dźwięki/nowy.wav")));
  std::string before = main->Sounds.SoundPriv;
  EXPECT_NE(before, FromQ(QStringLiteral("/dźwięki/nowy.wav")));
  Form().btnSave->click();
  EXPECT_EQ(main->Sounds.SoundPriv, FromQ(QStringLiteral("/dźwięki/nowy.wav")));
  // A cancelled file dialog changes nothing.
  Form().AskSoundFile = [](const QString&) { return QString(); };
  main->OpenSettings(2);
  changes[0]->click();
  Form().btnSave->click();
  EXPECT_EQ(main->Sounds.SoundUser, TSoundSettings::Defaults(ExeDir()).SoundUser);
}

TEST_F(TSettingsFormFixture, TheSoundFileDialogShowsItsFilterAsWritten) {
  main->OpenSettings(2);
  QString folder = QDir(ToQ(ExeDir())).filePath(QStringLiteral("Sounds"));
  QDir().mkpath(folder);
  // The caller owns the returned dialog. The non-native dialog has Qt's own widget tree, which is
  // where "fileTypeCombo" can be found.
  std::unique_ptr<QFileDialog> dialog(Form().NewSoundFileDialog(folder));
  dialog->setOption(QFileDialog::DontUseNativeDialog, true);
  EXPECT_EQ(QDir(dialog->directory()), QDir(folder));
  auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  ASSERT_NE(types, nullptr);
  ASSERT_EQ(types->count(), 1);
  EXPECT_EQ(types->itemText(0), QStringLiteral("Wave files [*.wav]"));
  // The combo shows the caption alone, while nameFilters keeps the full string ending in
  // "(*.wav)".
  EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("Wave files [*.wav] (*.wav)")});
}

TEST_F(TSettingsFormFixture, SavedPrivateSettingsReachThePrivateWindows) {
  TPrivRouter& router = main->PrivWindows().Router;
  router.OpenPrivate("ala");
  TPrivLogic* w = router.FindPrivWindow("ala");
  ASSERT_NE(w, nullptr);
  // The flag is set by hand to stand for a refusal already sent to "ala".
  w->AutoReplySent = true;
  // The checkbox is fetched while the dialog is still closed, and the same widget is clicked on
  // both openings below.
  auto* ignore = qobject_cast<QCheckBox*>(Form().Control(QStringLiteral("Private.chkIgnorujPrivy")));
  ASSERT_NE(ignore, nullptr);

  // Conversations switched off: the refusal stays marked as sent.
  main->OpenSettings(1);
  ignore->click();
  Form().btnSave->click();
  EXPECT_TRUE(main->Settings().Private.IgnorujPrivy);
  EXPECT_TRUE(w->AutoReplySent);

  // Switched on again: the refusal may be sent again later.
  main->OpenSettings(1);
  ignore->click();
  Form().btnSave->click();
  EXPECT_FALSE(main->Settings().Private.IgnorujPrivy);
  EXPECT_FALSE(w->AutoReplySent);
}

TEST_F(TSettingsFormFixture, TheOperatorColourBoxOffersTheServersGuestColours) {
  // Message 626 carries "color_guest" as a space-separated list; two colours give two entries,
  // each shown with its hex in upper case and carried as item data.
  main->ChatClient().HandleChunk(
      BuildPacket(626, {}, {"color_guest=#ff0000 #00ff00&server_version=1", "Og\xC3\xB3lne"}));
  PanelButton(QStringLiteral("Operator"))->click();
  ASSERT_TRUE(Form().isVisible());
  QComboBox* box = Form().OpColor;
  ASSERT_EQ(box->count(), 2);
  EXPECT_EQ(box->itemText(0), QStringLiteral("Kolor 1   (#FF0000)"));
  EXPECT_EQ(box->itemData(1).toString(), QStringLiteral("#00FF00"));

  // Chosen and saved, the entry is what the operator start sends.
  box->setCurrentIndex(1);
  // setCurrentIndex does not emit activated; that signal comes only from user choice, so it is
  // emitted by hand.
  emit box->activated(1);
  Form().btnSave->click();
  EXPECT_EQ(main->Settings().Operator.OpColor, "#00FF00");
}

TEST_F(TSettingsFormFixture, TheChatPageSwitchesTheHelpersAndPicksTheMarkColour) {
  main->OpenSettings(5);
  ASSERT_TRUE(Form().isVisible());
  EXPECT_EQ(Form().ListBox->item(5)->text(), QStringLiteral("Czat"));
  EXPECT_EQ(Form().Frames->currentIndex(), 5);
  auto* mark = qobject_cast<QCheckBox*>(Form().Control(QStringLiteral("Czat.PodswietlanieNicka")));
  auto* spelling = qobject_cast<QCheckBox*>(Form().Control(QStringLiteral("Czat.Pisownia")));
  auto* words = qobject_cast<QPlainTextEdit*>(Form().Control(QStringLiteral("Czat.SlowaPodswietlane")));
  auto* colour = qobject_cast<QLineEdit*>(Form().Control(QStringLiteral("Czat.KolorPodswietlenia")));
  QWidget* pick = Form().Control(QStringLiteral("Czat.btnKolorPodswietlenia"));
  ASSERT_TRUE(mark && spelling && words && colour && pick);
  EXPECT_TRUE(spelling->isChecked());
  // Words and colour only count while lines are marked.
  EXPECT_TRUE(words->isEnabled());
  mark->click();
  EXPECT_FALSE(words->isEnabled());
  EXPECT_FALSE(colour->isEnabled());
  EXPECT_FALSE(pick->isEnabled());
  mark->click();
  EXPECT_TRUE(pick->isEnabled());

  words->setPlainText(QStringLiteral("kawa\n\n KAWA\nherbata"));
  QColor offered;
  Form().AskColor = [&offered](const QColor& initial) {
    offered = initial;
    return QColor(0x11, 0x22, 0x33);
  };
  static_cast<QPushButton*>(pick)->click();
  // The colour picker is offered the colour the page held before the pick.
  EXPECT_EQ(offered, QColor(0xFF, 0xE9, 0xA8));
  EXPECT_EQ(colour->text(), QStringLiteral("#112233"));
  spelling->click();
  // Nothing reaches the program before "Zapisz".
  EXPECT_TRUE(main->Settings().ChatExtras.Pisownia);
  Form().btnSave->click();

  const TChatExtrasSettings& chat = main->Settings().ChatExtras;
  EXPECT_FALSE(chat.Pisownia);
  EXPECT_TRUE(chat.PodswietlanieNicka);
  // Saving drops the empty line and " KAWA", which is trimmed and matched against "kawa"
  // regardless of case, so three typed lines become two words.
  EXPECT_EQ(chat.SlowaPodswietlane, (std::vector<std::string>{"kawa", "herbata"}));
  EXPECT_EQ(chat.KolorPodswietlenia, "#112233");
  // Opened again it shows what was saved.
  main->OpenSettings(5);
  // Reopened, the box shows the cleaned list of words, one per line.
  EXPECT_EQ(words->toPlainText(), QStringLiteral("kawa\nherbata"));
  EXPECT_FALSE(spelling->isChecked());
  Form().btnCancel->click();
}
