#include "ui/SpeechTray.h"

#include <QDBusConnection>
#include <QEvent>
#include <QMenu>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include "platform/OwnerLink.h"
#include "platform/SpeechDispatcherLink.h"
#include "protocol/Tavolin.h"
#include "ui/MprisPlayer.h"
#include "ui/QtSynchronizer.h"
#include "client/MainFormLogic.h"
#include "client/PlayBeep.h"
#include "client/TrayLogic.h"
#include "ui/MainWindowHost.h"
#include "ui/QtText.h"
#include "ui/TrayIcon.h"

TSpeechTrayBinding::TSpeechTrayBinding(TMainWindowHost& host, TMainFormLogic& logic, TTavolin& client,
                                       TPlayBeep& sound, std::unique_ptr<TSpeechLink> link)
    : host_(host), window_(host.MainWindow()), logic_(logic), client_(client), sound_(sound) {
  sync_ = std::make_unique<TQtSynchronizer>();
  owner_ = TOwnerLink::Create(*sync_);
  link_ = link ? std::move(link) : std::make_unique<TSpeechDispatcherLink>(owner_);
  speech_ = std::make_unique<TSpeech>(*link_);

  // The items go above the menu's last separator, before "Zamknij".
  QMenu* menu = &host_.ProgramMenu();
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
  window_.addAction(menuItemWinAmp_);

  speech_->SetMenuCaption = [this](const std::string& caption) {
    menuItemConnectExpressivo_->setText(ToQ(caption));
  };
  speech_->ShowSystemText = [this](const std::string& html) { logic_.ShowSystemText(html); };
  RepollThroughSoundWorker(*speech_, sound_, owner_);
  speakId_ = logic_.Speak.Add([this](const std::string& text) { speech_->Speak(text); });

  QueryPlayer = [this](std::function<void(const TNowPlaying&)> done) {
    StartMprisQuery(QDBusConnection::sessionBus(), this, std::move(done));
  };

  tray_ = new TTrayIcon(&window_);
  tray_->Logic.Disconnect = [this] {
    if (client_.Connected) logic_.Disconnect();
  };
  tray_->CloseWithoutQuestion = [this] { CloseWithoutQuestion(); };
  // The hint is the window's caption; while connected it is the
  // application's title "Zelk - nick", which says who is logged in.
  auto hint = [this] {
    tray_->Logic.SetCaption(TrayCaption(logic_.ApplicationTitle(), FromQ(window_.windowTitle())));
  };
  hint();
  connect(&window_, &QWidget::windowTitleChanged, this, hint);
  titleId_ = logic_.TitleChanged.Add([hint](const std::string&) { hint(); });
  window_.installEventFilter(this);
  ApplySystemTray();
  settingsChangedId_ = logic_.Settings.Changed.Add([this](TSettingsGroup group) {
    if (group == TSettingsGroup::General) ApplySystemTray();
  });
}

TSpeechTrayBinding::~TSpeechTrayBinding() {
  window_.removeEventFilter(this);
  logic_.Settings.Changed.Remove(settingsChangedId_);
  logic_.Speak.Remove(speakId_);
  logic_.TitleChanged.Remove(titleId_);
  // Its callbacks point here.
  delete tray_;
  // The link goes first so no late answer meets a half-destroyed loop; the
  // sound worker outlives this object and must not keep our poll.
  sound_.SetSpeechPoll(nullptr);
  speech_->Close();
  owner_->Disable();
  speech_.reset();
  link_.reset();
  sync_->Shutdown();
}

void TSpeechTrayBinding::ApplySystemTray() { tray_->Logic.ApplySetting(logic_.General.SystemTray); }

void TSpeechTrayBinding::MenuItemWinAmpClick() {
  if (!client_.Connected || querying_) return;
  // The page active at the press is where the line goes, whatever the user
  // does while the players answer.
  const std::string room = logic_.ActiveCaption();
  auto announce = [this, room](const TNowPlaying& now) {
    querying_ = false;
    AnnouncePlayer(client_, now, TPlayerTextSettings{logic_.General.WinAmp, logic_.General.WinAmpText}, room,
                   [this] { logic_.ApplyTextStyle(SystemTab); });
  };
  if (!QueryPlayer) return announce(TNowPlaying{});
  querying_ = true;
  QueryPlayer(std::move(announce));
}

void TSpeechTrayBinding::CloseWithoutQuestion() {
  // The user chose to leave from the tray: the question the window asks
  // while connected is answered for them.
  host_.CloseWithoutQuestion();
}

bool TSpeechTrayBinding::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_ && event->type() == QEvent::WindowStateChange && window_.isMinimized() &&
      window_.isVisible()) {
    // Minimising with the tray setting on hides the window behind the icon.
    // The tray icon's HideWindow leaves the minimised state before hiding.
    QTimer::singleShot(0, this, [this] {
      if (window_.isMinimized()) tray_->Logic.AppMinimize();
    });
  }
  return QObject::eventFilter(watched, event);
}
