#include "ui/Zelk_Main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>

#include "platform/ProgramFolder.h"
#include "platform/Registry.h"
#include "conversations/LogFiles.h"
#include "conversations/RoomTabLogic.h"
#include "protocol/Tavolin.h"
#include "ui/settings/Zelk_Login.h"
#include "text/PageTemplate.h"
#include "text/TavolinFunctions.h"
#include "text/Zelk_Functions.h"
#include "ui/tools/Zelk_Dialog.h"
#include "ui/FitText.h"
#include "ui/Glyphs.h"
#include "ui/QtSynchronizer.h"
#include "ui/QtText.h"
#include "ui/Zelk_BrowserView.h"
#include "ui/UserListDelegate.h"
#include "ui/UserListImages.h"
#include "ui/Zelk_MainFrame.h"

namespace {



/// The room of a "/join " link: the text after it, trimmed.
std::string JoinTarget(const std::string& link) {
  size_t at = link.find("/join ");
  return at == std::string::npos ? std::string() : Trim(link.substr(at + 6));
}

const char* const kHomePage = "https://github.com/search?q=zelk+tavolin";

}  // namespace

TMainForm::TMainForm(TRegistry& reg, TClock& clock, QWidget* parent)
    : QMainWindow(parent), reg_(reg), clock_(clock), timer_(clock) {
  // FormCreate.
  try {
    LoadMainWindowSettings(reg_, WindowSettings);
    LoadGeneralSettings(reg_, General);
    Sounds = TSoundSettings::Defaults(ExeDir());
    LoadSoundSettings(reg_, Sounds);
    LoadAutochangeSettings(reg_, Autochange);
  } catch (...) {
    // Unreadable settings leave the defaults.
  }
  setMinimumSize(680, 380);
  resize(WindowSettings.Width, WindowSettings.Height);
  if (WindowSettings.Left && WindowSettings.Top && WindowSettings.Maximized != 2)
    move(*WindowSettings.Left, *WindowSettings.Top);
  if (WindowSettings.Maximized == 2) setWindowState(Qt::WindowMaximized);

  sync_ = std::make_unique<TQtSynchronizer>();
  chatClient_ = std::make_unique<TTavolin>(*sync_, this, &clock_);
  if (WindowSettings.Zelk && !WindowSettings.Zelk->empty()) chatClient_->ClientName = *WindowSettings.Zelk;
  chatClient_->RoomUsersURL = WindowSettings.RoomUsersURL;
  try {
    LoadOperatorSettings(reg_, Operator, chatClient_->Model.GuestColors);
  } catch (...) {
  }

  Ask = [this](const std::string& q) { return dialogForm_->Ask(q); };
  OpenUrl = [](const std::string& url) { QDesktopServices::openUrl(QUrl(ToQ(url))); };

  timer_.IsConnected = [this] { return chatClient_->Connected; };
  timer_.Settings = [this] {
    return TMainTimerSettings{General.AwayEnabled, General.AwayTime, General.Wznawiaj, General.WznawiajTime};
  };
  timer_.GoAway = [this] { GoAway(); };
  timer_.ComeBack = [this] { ComeBack(); };
  timer_.Reconnect = [this] {
    ShowSystemText("<font color=red><b>** Zelk wznawianie po\xB3\xB9\x63zenia...</b></font>");
    chatClient_->Reconnect();
  };

  PrepareProgramFolder(InstallDataDir(), ExeDir());
  WriteMissingLogos(ExeDir());
  BuildWindow();
  BuildPopupMenus();
  WireEvents();
  qApp->installEventFilter(this);

  dialogForm_ = new TDialogForm(this);
  loginForm_ = new TLoginForm(reg_, *chatClient_, this);
  loginForm_->ExeDir = ExeDir();
  loginForm_->ShowSystemText = [this](const std::string& html) { ShowSystemText(html); };
  loginForm_->AddRoomMenuItem = [this](const std::string& room) { AddRoomMenuItem(room); };
  for (const auto& room : loginForm_->RoomList()) AddRoomMenuItem(room);

  timerMain_ = new QTimer(this);
  timerMain_->setInterval(1000);
  connect(timerMain_, &QTimer::timeout, this, [this] { timer_.Tick(); });
  timerMain_->start();
  timerSend_ = new QTimer(this);
  timerSend_->setInterval(400);
  connect(timerSend_, &QTimer::timeout, this, [this] { chatClient_->Tick(); });
  timerSend_->start();
}

TMainForm::~TMainForm() {
  qApp->removeEventFilter(this);
  SaveWindow();
  // The client's thread may still hand something over: stop that first.
  sync_->Shutdown();
  chatClient_.reset();
}

void TMainForm::BuildWindow() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* panelTop = new QWidget(central);
  auto* buttons = new QHBoxLayout(panelTop);
  buttons->setContentsMargins(2, 2, 2, 2);
  buttons->setSpacing(2);
  const char* captions[] = {"Po\xB3\xB9\x63z", "Archiwum", "Statystyki", "Ustawienia", "Roz.prywatne",
                            "D\x9Fwi\xEAki", "Operator", "Strona Zelk"};
  const int glyphs[] = {0, 2, 3, 4, 5, 6, 7, 8};
  for (int i = 0; i < 8; ++i) {
    auto* b = new QToolButton(panelTop);
    b->setText(ToQ(captions[i]));
    b->setIcon(ToolGlyph(glyphs[i]));
    b->setIconSize(QSize(28, 28));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setFixedSize(70, 50);
    b->setAutoRaise(true);
    buttons->addWidget(b);
    if (i == 0) {
      buttonConnect_ = b;
      connect(b, &QToolButton::clicked, this, [this] {
        if (chatClient_->Connected)
          MenuItemDisconnectClick();
        else
          MenuItemConnectClick();
      });
    }
    if (i == 7) connect(b, &QToolButton::clicked, this, [this] { OpenUrl(kHomePage); });
  }
  buttons->addStretch();
  ShrinkFontToFit(panelTop);
  layout->addWidget(panelTop);

  pageControl_ = new QTabWidget(central);
  mainFrame_ = new TMainFrame(pageControl_);
  mainFrame_->WebBrowser->FontSource = [this] { return TViewFont{General.FontName, General.FontSize, General.FontLine}; };
  pageControl_->addTab(mainFrame_, QStringLiteral("System"));
  WireFrame(mainFrame_);
  connect(pageControl_, &QTabWidget::currentChanged, this, [this](int index) {
    if (auto* f = qobject_cast<TMainFrame*>(pageControl_->widget(index))) SetHighlight(f, false);
  });
  layout->addWidget(pageControl_, 1);
  setCentralWidget(central);

  QMenu* zelk = menuBar()->addMenu(QStringLiteral("&Zelk"));
  menuItemConnect_ = zelk->addAction(QStringLiteral("Połącz i zaloguj ..."), this, [this] { MenuItemConnectClick(); });
  menuItemConnect_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  menuItemDisconnect_ = zelk->addAction(QStringLiteral("Rozłącz"), this, [this] { MenuItemDisconnectClick(); });
  menuItemDisconnect_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
  menuItemDisconnect_->setEnabled(false);
  zelk->addSeparator();
  menuItemAway_ = zelk->addAction(QStringLiteral("Status \"Zaraz wracam\""), this, [this] { MenuItemAwayClick(); });
  menuItemAway_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
  zelk->addAction(QStringLiteral("Wyczyść główne okno"), this, [this] { MenuItemClearWindowClick(); });
  zelk->addAction(QStringLiteral("Opuść pokój/Zamknij zakładkę"), this, [this] { MenuItemLeaveRoomClick(); })
      ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  zelk->addSeparator();
  QAction* exit = zelk->addAction(QStringLiteral("Zamknij"), this, [this] { close(); });
  exit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
  roomsMenu_ = menuBar()->addMenu(QStringLiteral("Po&koje"));
  roomsMenu_->addAction(QStringLiteral("Dodaj aktualny pokój do ulubionych"), this,
                        [this] { MenuItemAddFavouritesClick(); });
  roomsMenu_->addSeparator();
  QMenu* help = menuBar()->addMenu(QStringLiteral("Pomoc"));
  help->addAction(QStringLiteral("Pomoc..."));
  help->addAction(QStringLiteral("Strona Zelk ..."), this, [this] { OpenUrl(kHomePage); });
  help->addAction(QStringLiteral("Strona Tavolin ..."), this,
                  [this] { OpenUrl("http://" + std::string(kTavolinChatHost)); });
}

void TMainForm::WireFrame(TMainFrame* frame) {
  frame->OnInput = [this](TMainFrame* f, const std::string& text) { FrameInput(f, text); };
  frame->ChatClient = chatClient_.get();
  frame->Registry = &reg_;
  frame->OnComeBackKey = [this] {
    if (timer_.AwayActive) ComeBack();
  };
  frame->OnBeforePopup = [this] { BuildColorMenu(); };
  frame->OpenPrivate = [this](const std::string& nick) {
    if (OpenPrivate) OpenPrivate(nick);
  };
  connect(frame->WebBrowser, &TBrowserView::StatusTextChange, this,
          [this](const QString& text) { StatusLinkText = FromQ(text); });
  connect(frame->WebBrowser, &TBrowserView::ViewMousePress, this, [this](Qt::MouseButton b) { ViewPressed(b); });
}

void TMainForm::WireEvents() {
  TTavolin& c = *chatClient_;
  c.OnConnected = [this](TTavolin*) {
    buttonConnect_->setText(QStringLiteral("Rozłącz"));
    buttonConnect_->setIcon(ToolGlyph(1));
    ApplicationTitle = "Zelk - " + chatClient_->Nick;
    mainFrame_->InRoom = true;
    menuItemConnect_->setEnabled(false);
    menuItemDisconnect_->setEnabled(true);
    timer_.Connected();
    ShowSystemText("<font color=green><b>** Zelk po\xB3\xB9\x63zenie OK.</b></font>");
  };
  c.OnDisconnected = [this](TTavolin*) {
    for (TMainFrame* f : roomTabs_) {
      f->ClearUsers();
      f->UpdateCountLabel();
      f->InRoom = false;
    }
    mainFrame_->ClearUsers();
    mainFrame_->UpdateCountLabel();
    buttonConnect_->setText(QStringLiteral("Połącz"));
    buttonConnect_->setIcon(ToolGlyph(0));
    ApplicationTitle = "Zelk";
    mainFrame_->InRoom = false;
    menuItemConnect_->setEnabled(true);
    menuItemDisconnect_->setEnabled(false);
    menuItemAway_->setText(QStringLiteral("Status \"Zaraz wracam\""));
    timer_.Disconnected();
    if (userDisconnect_) timer_.UserDisconnected();
    userDisconnect_ = false;
    pageControl_->setCurrentIndex(0);
    ShowSystemText("<font color=red><b>** Zelk roz\xB3\xB9\x63zono</b></font>");
  };
  c.OnError = [this](int, const std::string& text) {
    for (TMainFrame* f : roomTabs_) f->ClearUsers();
    mainFrame_->ClearUsers();
    buttonConnect_->setText(QStringLiteral("Połącz"));
    buttonConnect_->setIcon(ToolGlyph(0));
    ShowSystemText("<font color=red><b>** B\xB3\xB9\x64: " + Capitalize(text) + "</b></font>");
  };
  c.OnHTMLMain = [this](const std::string& text, const std::string& room) { ShowRoomText(text, room); };
  c.OnUserIn = [this](const std::string& user, const std::string& room, uint32_t, bool, bool) {
    TMainFrame* f = FindRoomTab(room);
    if (!f) f = CreateRoomTab(room);
    if (!f) return;
    f->InsertUserSorted(user);
    f->UpdateCountLabel();
    f->RepaintUsers();
    if (Sounds.PlayUser && PlaySoundEvent) PlaySoundEvent(0);
  };
  c.OnUserOut = [this](const std::string& user, const std::string& room) {
    if (TMainFrame* f = FindRoomTab(room)) {
      f->RemoveUser(user);
      f->UpdateCountLabel();
      f->RepaintUsers();
    }
    if (Sounds.PlayUserOff && PlaySoundEvent) PlaySoundEvent(1);
  };
  c.OnListRequest = [this](const std::string& name, const std::string& text) {
    if (name != "/buddies") return;
    BuddyListText = text;
    mainFrame_->SetBuddyList(text);
  };
  c.OnUserStatus = [this](const TUserStatus& status) {
    if (TMainFrame* f = FindRoomTab(status.Room)) {
      if (status.Nick == chatClient_->Nick) SetOperatorMode(f, status.Op);
      f->RepaintUsers();
    }
  };
  c.OnIndividualStatus = [this](const TIndividualStatus& status) {
    // Copies: what is sent here may change the model under the loop.
    const std::vector<TZelkRoom> rooms = chatClient_->Rooms;
    for (const TZelkRoom& room : rooms) {
      TMainFrame* f = FindRoomTab(room.Name);
      if (!f) continue;
      TZelkUser record = chatClient_->Model.FindUser(status.Nick, room.Name);
      if (record.SelfMark) {
        SetOperatorMode(f, record.Op);
        if (record.Op) {
          for (const TOperatorStep& step : OperatorStartSteps(record.Nick, Operator)) {
            if (step.Kind == TOperatorStep::SendNow)
              SendNow(step.Text, room.Name);
            else if (step.Kind == TOperatorStep::SendFirst)
              chatClient_->QueueTextFirst(step.Text, room.Name);
            else
              chatClient_->RequestList(step.Text, room.Name);
          }
        }
      }
      f->RepaintUsers();
    }
  };
  c.OnRoomDescription = [this](const std::string& name, const std::string& description) {
    if (TMainFrame* f = FindRoomTab(name)) f->SetRoomCaption(name + " (" + description + ")");
  };
  c.OnRoomIn = [this](const std::string& room) {
    if (TMainFrame* f = FindRoomTab(room)) {
      f->RoomName = room;
      f->InRoom = true;
      if (General.Powitanie) {
        f->ApplyTextStyle();
        SendFirst(General.PowitanieText, room);
      }
    }
    if (!timer_.RejoinDone) {
      std::string loginRoom = loginForm_->Values().RoomName;
      for (TMainFrame* f : roomTabs_) {
        int index = PageIndex(f);
        std::string caption = FromQ(pageControl_->tabText(index));
        if (index <= 0 || !pageControl_->isTabVisible(index) || SameTextAscii(caption, loginRoom) ||
            caption == "System")
          continue;
        SendFirst("/join " + caption, caption);
      }
      timer_.RejoinFinished();
    }
  };
  c.OnRoomOut = [this](const std::string& room) {
    try {
      if (TMainFrame* f = FindRoomTab(room)) {
        f->ClearUsers();
        f->UpdateCountLabel();
        f->InRoom = false;
        pageControl_->setCurrentIndex(pageControl_->count() - 1);
        pageControl_->setTabVisible(PageIndex(f), false);
      }
    } catch (...) {
    }
  };
  c.OnTopic = [this](const std::string& topic, const std::string& room) {
    if (TMainFrame* f = FindRoomTab(room)) f->SetTopic(topic);
  };
  c.OnServerSettings = [this](const std::string&) {
    ShowSystemText("<font color=red><b>** Wersja Tavolin</b></font>");
  };
  c.OnDedug = [this](const std::string& info, const std::string&) { ShowSystemText(info); };
}

void TMainForm::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  FormShow();
}

void TMainForm::FormShow() {
  if (shown_) return;
  shown_ = true;
  WriteToView(mainFrame_->WebBrowser, PageTemplate());
  setWindowTitle(ToQ("Zelk - Belvane TavOlin Client Application " + FileVersionString()));
  if (Sounds.Welcome && PlaySoundEvent) PlaySoundEvent(4);
  mainFrame_->SetupSystem();
  mainFrame_->PopupMenu = popupMenuBuddy_;
  WriteToView(mainFrame_->WebBrowser, LogoBlock(ExeDir() + "Images/logomain.png"));
  mainFrame_->UserText->setFocus();
}

void TMainForm::ShowSystemText(const std::string& html) { ShowRoomText(html, std::string()); }

int TMainForm::PageIndex(TMainFrame* frame) const { return pageControl_->indexOf(frame); }

TMainFrame* TMainForm::ActiveFrame() const { return qobject_cast<TMainFrame*>(pageControl_->currentWidget()); }

std::string TMainForm::ActiveCaption() const {
  return FromQ(pageControl_->tabText(pageControl_->currentIndex()));
}

void TMainForm::SetHighlight(TMainFrame* frame, bool on) {
  // Every room line passes here; repainting the tab strip for each one would
  // cost more than writing the line.
  if (frame->Highlighted == on) return;
  frame->Highlighted = on;
  int index = PageIndex(frame);
  if (index >= 0) pageControl_->tabBar()->setTabTextColor(index, on ? QColor(Qt::red) : QColor());
}

TMainFrame* TMainForm::FindRoomTab(const std::string& room) const {
  if (room.empty()) return nullptr;
  for (TMainFrame* f : roomTabs_)
    if (SameTextAscii(f->RoomName, room)) return f;
  return nullptr;
}

TMainFrame* TMainForm::CreateRoomTab(const std::string& room) {
  if (room.empty()) return nullptr;
  auto* frame = new TMainFrame(pageControl_);
  frame->WebBrowser->FontSource = [this] { return TViewFont{General.FontName, General.FontSize, General.FontLine}; };
  int index = pageControl_->addTab(frame, ToQ(room));
  frame->RoomName = room;
  frame->LogFileName = LogFilePath(ExeDir() + "LogMain/", room, clock_.LocalNow());
  WireFrame(frame);
  frame->LoadFrameSettings(reg_);
  pageControl_->setCurrentIndex(index);
  roomTabs_.push_back(frame);
  WriteToView(frame->WebBrowser, PageTemplate());
  frame->UserText->setFocus();
  return frame;
}

void TMainForm::ShowRoomText(const std::string& input, const std::string& room) {
  if (IsBlank(input)) return;
  std::string text = input;
  if (!room.empty()) {
    TMainFrame* f = FindRoomTab(room);
    if (!f) f = CreateRoomTab(room);
    if (!f) return;
    int index = PageIndex(f);
    if (!pageControl_->isTabVisible(index) && f->InRoom) {
      pageControl_->setTabVisible(index, true);
      pageControl_->setCurrentIndex(index);
    }
    if (pageControl_->currentIndex() == index) {
      SetHighlight(f, false);
      if (Speak) Speak(text);
    } else {
      SetHighlight(f, true);
    }
    if (General.IgnorujInf && Trim(StripTags(text)).rfind("** ", 0) == 0) text.clear();
    if (General.PokazujCzas && !text.empty()) text = TimePrefix(clock_) + text;
    if (General.IgnorujKolory) text = StripTags(text);
    if (General.ZapisujLogi) AppendHTMLLog(f->LogFileName, text);
    WriteToView(f->WebBrowser, text);
  } else {
    if (General.PokazujCzas) text = TimePrefix(clock_) + text;
    WriteToView(mainFrame_->WebBrowser, text);
    if (pageControl_->currentIndex() != 0) SetHighlight(mainFrame_, true);
  }
  if (Sounds.PlayMain && PlaySoundEvent && text.find("</b></font>: ") != std::string::npos &&
      text.find("\\Effects\\") == std::string::npos && text.find("/Effects/") == std::string::npos)
    PlaySoundEvent(2);
}

void TMainForm::Message(unsigned msg, const std::string& text, const std::string& room) {
  // The texts are valid during the call only: copies first.
  std::string t = text, r = room;
  if (msg == TWindowHandle::MsgIPInfo) {
    if (TMainFrame* f = r.empty() ? nullptr : FindRoomTab(r)) {
      ShowRoomText(t, r);
      f->RepaintUsers();
    }
  } else if (msg == TWindowHandle::MsgRoomUsers) {
    if (!IsBlank(t)) ShowRoomText(t, r);
  }
}

void TMainForm::SendFirst(const std::string& text, const std::string& room) {
  chatClient_->QueueTextFirst(text, room);
}

void TMainForm::SendNow(const std::string& text, const std::string& room) {
  if (chatClient_->Connected) chatClient_->SendText(text, room);
}

std::string TMainForm::ApplyReplacements(const std::string& text) const {
  if (!Autochange.Autozamiana) return text;
  std::string out = text;
  size_t rows = std::min(Autochange.ReplaceFrom.size(), Autochange.ReplaceTo.size());
  for (size_t i = 0; i < rows; ++i)
    if (!Autochange.ReplaceFrom[i].empty()) out = ReplaceAll(Autochange.ReplaceFrom[i], Autochange.ReplaceTo[i], out);
  return out;
}

void TMainForm::FrameInput(TMainFrame* frame, const std::string& text) {
  if (frame->IsSystem && !chatClient_->Connected) {
    MenuItemConnectClick();
    return;
  }
  if (text.empty() || !chatClient_->Connected) return;
  SendFirst(ApplyReplacements(text), frame->RoomName);
}

void TMainForm::AddRoomMenuItem(const std::string& room) {
  QAction* a = roomsMenu_->addAction(ToQ(room));
  connect(a, &QAction::triggered, this, [this, room] { SendFirst("/join " + room, ActiveCaption()); });
}

void TMainForm::GoAway() {
  if (!chatClient_->Connected) return;
  timer_.AwayActive = true;
  menuItemAway_->setText(QStringLiteral("Status \"Dostępny\""));
  for (TMainFrame* f : roomTabs_)
    if (f->InRoom) SendFirst("/away " + General.Away, f->RoomName);
}

void TMainForm::ComeBack() {
  if (!chatClient_->Connected) return;
  timer_.AwayActive = false;
  menuItemAway_->setText(QStringLiteral("Status \"Zaraz wracam\""));
  for (TMainFrame* f : roomTabs_)
    if (f->InRoom) SendFirst("/back " + General.AwayBack, f->RoomName);
}

void TMainForm::MenuItemConnectClick() {
  if (chatClient_->Connected) return;
  loginForm_->exec();
}

void TMainForm::MenuItemDisconnectClick() {
  chatClient_->Disconnect();
  // The disconnected event arrives later from the connection thread; the
  // flag set now holds through it (see OnDisconnected).
  timer_.UserDisconnected();
  userDisconnect_ = true;
}

void TMainForm::MenuItemAwayClick() {
  if (General.AwayEnabled) return;
  if (timer_.AwayActive)
    ComeBack();
  else
    GoAway();
}

void TMainForm::MenuItemLeaveRoomClick() {
  TMainFrame* f = ActiveFrame();
  if (!f || f->IsSystem) return;
  if (f->InRoom) {
    SendFirst(General.Pozegnanie ? "/part " + General.PozegnanieText : "/part", f->RoomName);
  } else {
    int index = PageIndex(f);
    pageControl_->setCurrentIndex(pageControl_->count() - 1);
    pageControl_->setTabVisible(index, false);
  }
}

void TMainForm::MenuItemAddFavouritesClick() {
  if (pageControl_->currentIndex() == 0) return;
  std::string room = ActiveCaption();
  if (loginForm_->AddFavourite(room)) {
    AddRoomMenuItem(UpperCaseAnsi(room));
    SaveLoginRoomList(reg_, loginForm_->RoomList());
  }
}

void TMainForm::MenuItemClearWindowClick() {
  TMainFrame* f = ActiveFrame();
  if (f && !f->IsSystem) ClearView(f->WebBrowser);
}

void TMainForm::ViewPressed(Qt::MouseButton button) {
  std::string link = StatusLinkText;
  if (button == Qt::RightButton) {
    std::string room = JoinTarget(link);
    if (!room.empty()) SendNow("/at " + room, ActiveCaption());
    return;
  }
  if (button != Qt::LeftButton) return;
  if (link.rfind("http", 0) == 0) {
    OpenUrl(link);
    return;
  }
  std::string room = JoinTarget(link);
  if (room.empty()) return;
  if (Ask("Na pewno chcesz przej\x9C\xE6\r\ndo pokoju " + room + "?") == 6) SendNow("/join " + room, ActiveCaption());
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove || event->type() == QEvent::KeyPress) {
    timer_.Activity();
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMainForm::closeEvent(QCloseEvent* e) {
  // FormCloseQuery, then FormClose.
  if (chatClient_->Connected &&
      Ask("Posiadasz po\xB3\xB9\x63zenie z serwerem.\r\nNa pewno chcesz si\xEA roz\xB3\xB9\x63zy\xE6 ?") != 6) {
    e->ignore();
    return;
  }
  try {
    chatClient_->Disconnect();
  } catch (...) {
  }
  SaveWindow();
  e->accept();
}

void TMainForm::SaveWindow() {
  if (saved_) return;
  saved_ = true;
  TMainWindowSettings s = WindowSettings;
  Qt::WindowStates st = windowState();
  s.Maximized = st & Qt::WindowMaximized ? 2 : (st & Qt::WindowMinimized ? 1 : 0);
  QRect g = normalGeometry();
  s.Left = g.x();
  s.Top = g.y();
  s.Width = g.width();
  s.Height = g.height();
  SaveMainWindowSettings(reg_, s);
}

void TMainForm::SetOperatorMode(TMainFrame* frame, bool on) {
  if (!frame) return;
  for (QToolButton* b : {frame->ButtonGuest, frame->ButtonWhois, frame->ButtonMute, frame->ButtonBan,
                         frame->ButtonBanIP, frame->ButtonKick, frame->ButtonTopic})
    b->setEnabled(on);
  frame->PopupMenu = on ? popupMenuOp_ : nullptr;
}

std::string TMainForm::ActiveSelectedUser() const {
  TMainFrame* f = ActiveFrame();
  if (!f || f->IsSystem || !f->InRoom) return {};
  return f->SelectedEntry();
}

void TMainForm::BuildPopupMenus() {
  popupMenuOp_ = new QMenu(this);
  popupMenuOp_->addSeparator();
  menuItemUserNoColor_ = popupMenuOp_->addAction(QStringLiteral("Bez koloru"), this, [this] {
    std::string nick = ActiveSelectedUser();
    if (!nick.empty()) chatClient_->QueueTextFirst("/unguest " + nick, ActiveCaption());
  });
  popupMenuOp_->addSeparator();
  auto kickOrBan = [this](TUserAction action) {
    std::string nick = ActiveSelectedUser();
    std::string command = UserActionCommand(action, nick, chatClient_->Nick, TZelkUser{}, 0);
    if (!command.empty()) chatClient_->QueueTextFirst(command, ActiveCaption());
  };
  popupMenuOp_->addAction(QStringLiteral("Kick"), this, [kickOrBan] { kickOrBan(TUserAction::Kick); });
  popupMenuOp_->addAction(QStringLiteral("Ban"), this, [kickOrBan] { kickOrBan(TUserAction::Ban); });

  popupMenuBuddy_ = new QMenu(this);
  popupMenuBuddy_->addAction(QStringLiteral("Rozmowa prywatna..."), this, [this] {
    std::string nick = mainFrame_->SelectedEntry();
    if (!nick.empty() && OpenPrivate) OpenPrivate(nick);
  });
  popupMenuBuddy_->addAction(QStringLiteral("Usuń z listy znajomych"), this, [this] {
    std::string nick = mainFrame_->SelectedEntry();
    if (nick.empty()) return;
    mainFrame_->RemoveUser(nick);
    mainFrame_->UpdateCountLabel();
    chatClient_->QueueText("/unbuddy " + nick, std::string());
  });
}

void TMainForm::BuildColorMenu() {
  if (colorMenuTag_ != 0) return;
  for (const TColorMenuItem& item : ColorMenuItems(chatClient_->Model)) {
    auto* a = new QAction(QIcon(ColorMenuImage(WinColor(item.Color))), ToQ(item.Caption), popupMenuOp_);
    int n = item.Tag;
    connect(a, &QAction::triggered, this, [this, n] {
      std::string nick = ActiveSelectedUser();
      if (!nick.empty()) chatClient_->QueueTextFirst("/guest " + nick + " " + std::to_string(n), ActiveCaption());
    });
    // After the leading separator, in number order, before "Bez koloru".
    popupMenuOp_->insertAction(menuItemUserNoColor_, a);
  }
  colorMenuTag_ = chatClient_->Model.GuestColorCount;
}
