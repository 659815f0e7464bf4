#include "ui/SpeechTray.h"

#include <QDBusConnection>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include "platform/OwnerLink.h"
#include "platform/SpeechDispatcherLink.h"
#include "protocol/Tavolin.h"
#include "ui/MprisPlayer.h"
#include "ui/QtSynchronizer.h"
#include "ui/QtText.h"
#include "ui/Zelk_Main.h"
#include "ui/TrayIcon.h"
#include "ui/pictures/PicturesUi.h"

namespace {

/// The main window's "Zelk" menu (the first of the menu bar).
QMenu* ZelkMenu(TMainForm& main) {
  for (QAction* a : main.menuBar()->actions())
    if (a->menu()) return a->menu();
  return main.menuBar()->addMenu(QStringLiteral("&Zelk"));
}

}  // namespace

TSpeechTrayBinding::TSpeechTrayBinding(TMainForm& main, std::unique_ptr<TSpeechLink> link) : main_(main) {
  sync_ = std::make_unique<TQtSynchronizer>();
  owner_ = TOwnerLink::Create(*sync_);
  link_ = link ? std::move(link) : std::make_unique<TSpeechDispatcherLink>(owner_);
  speech_ = std::make_unique<TSpeech>(*link_);

  // The items go above the menu's last separator, before "Zamknij".
  QMenu* menu = ZelkMenu(main_);
  QAction* before = nullptr;
  for (QAction* a : menu->actions())
    if (a->isSeparator()) before = a;
  menuItemConnectExpressivo_ = new QAction(ToQ(speech_->MenuCaption()), menu);
  connect(menuItemConnectExpressivo_, &QAction::triggered, this,
          [this] { speech_->MenuItemConnectExpressivoClick(); });
  menuItemWinAmp_ = new QAction(QStringLiteral("Aktualny utwór (MPRIS)"), menu);
  menuItemWinAmp_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
  connect(menuItemWinAmp_, &QAction::triggered, this, [this] { MenuItemWinAmpClick(); });
  menu->insertAction(before, menuItemConnectExpressivo_);
  menu->insertAction(before, menuItemWinAmp_);
  menu->insertSeparator(menuItemConnectExpressivo_);
  // The shortcut works with the menu closed.
  main_.addAction(menuItemWinAmp_);

  speech_->SetMenuCaption = [this](const std::string& caption) {
    menuItemConnectExpressivo_->setText(ToQ(caption));
  };
  speech_->ShowSystemText = [this](const std::string& html) { main_.ShowSystemText(html); };
  RepollThroughSoundWorker(*speech_, main_.Pictures().Service().Sound(), owner_);
  speakId_ = main_.Logic().Speak.Add([this](const std::string& text) { speech_->Speak(text); });

  QueryPlayer = [this](std::function<void(const TNowPlaying&)> done) {
    StartMprisQuery(QDBusConnection::sessionBus(), this, std::move(done));
  };

  tray_ = new TTrayIcon(&main_);
  tray_->Logic.Disconnect = [this] {
    if (main_.ChatClient().Connected) main_.MenuItemDisconnectClick();
  };
  tray_->CloseWithoutQuestion = [this] { CloseWithoutQuestion(); };
  // The hint is the window's caption; while connected it is the
  // application's title "Zelk - nick", which says who is logged in.
  auto hint = [this] {
    bool connected = main_.ApplicationTitle != "Zelk";
    tray_->Logic.SetCaption(connected ? main_.ApplicationTitle : FromQ(main_.windowTitle()));
  };
  hint();
  connect(&main_, &QWidget::windowTitleChanged, this, hint);
  connect(&main_, &TMainForm::ApplicationTitleChanged, this, hint);
  main_.installEventFilter(this);
  ApplySystemTray();
  settingsChangedId_ = main_.Settings().Changed.Add([this](TSettingsGroup group) {
    if (group == TSettingsGroup::General) ApplySystemTray();
  });
}

TSpeechTrayBinding::~TSpeechTrayBinding() {
  main_.removeEventFilter(this);
  main_.Settings().Changed.Remove(settingsChangedId_);
  main_.Logic().Speak.Remove(speakId_);
  // Its callbacks point here.
  delete tray_;
  // The link goes first so no late answer meets a half-destroyed loop; the
  // sound worker outlives this object and must not keep our poll.
  main_.Pictures().Service().Sound().SetSpeechPoll(nullptr);
  speech_->Close();
  owner_->Disable();
  speech_.reset();
  link_.reset();
  sync_->Shutdown();
}

void TSpeechTrayBinding::ApplySystemTray() { tray_->Logic.ApplySetting(main_.General.SystemTray); }

void TSpeechTrayBinding::MenuItemWinAmpClick() {
  if (!main_.ChatClient().Connected || querying_) return;
  // The page active at the press is where the line goes, whatever the user
  // does while the players answer.
  const std::string room = main_.Logic().ActiveCaption();
  auto announce = [this, room](const TNowPlaying& now) {
    querying_ = false;
    AnnouncePlayer(main_.ChatClient(), now, TPlayerTextSettings{main_.General.WinAmp, main_.General.WinAmpText},
                   room, [this] { main_.ApplyTextStyle(SystemTab); });
  };
  if (!QueryPlayer) return announce(TNowPlaying{});
  querying_ = true;
  QueryPlayer(std::move(announce));
}

void TSpeechTrayBinding::CloseWithoutQuestion() {
  // The user chose to leave from the tray: the question the window asks
  // while connected is answered for them.
  auto ask = main_.Ask;
  main_.Ask = [](const std::string&) { return 6; };
  main_.close();
  main_.Ask = ask;
}

bool TSpeechTrayBinding::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &main_ && event->type() == QEvent::WindowStateChange && main_.isMinimized() &&
      main_.isVisible()) {
    // Minimising with the tray setting on hides the window behind the icon.
    // The tray icon's HideWindow leaves the minimised state before hiding.
    QTimer::singleShot(0, this, [this] {
      if (main_.isMinimized()) tray_->Logic.AppMinimize();
    });
  }
  return QObject::eventFilter(watched, event);
}
