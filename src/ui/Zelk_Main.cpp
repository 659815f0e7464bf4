/*
 * Builds the main window (the top panel of buttons, the tabbed chat pages, the menus and the popup
 * menus), wires them to TMainFormLogic, and carries out the view calls the logic makes back. Those
 * calls write text, fill user lists and topics, mark tab states and set the connection controls.
 * Pages are addressed by tab number: SystemTab is the System page in mainFrame_, room tab n is
 * roomTabs_[n - 1] in creation order, and Frame and TabOf convert between the two. One
 * TQtSynchronizer carries hand-overs from the chat client and the spelling dictionary loader, so
 * the destructor disables links and shuts it before the objects that could receive them go. Many
 * callbacks are lambdas that read members when they run, which lets them be set before the member
 * they use exists.
 */
#include "ui/Zelk_Main.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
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

#include <algorithm>

#include "platform/ErrorTexts.h"
#include "platform/ContainedFailure.h"
#include "platform/LocalFiles.h"
#include "platform/ProgramFolder.h"
#include "platform/Registry.h"
#include "client/RoomTabLogic.h"
#include "protocol/Tavolin.h"
#include "ui/settings/Zelk_Login.h"
#include "text/PageTemplate.h"
#include "text/PictureMarkup.h"
#include "text/HtmlTokens.h"
#include "text/TextFunctions.h"
#include "text/Zelk_Functions.h"
#include "ui/tools/Zelk_Dialog.h"
#include "ui/tools/NetTools.h"
#include "ui/tools/ListWindows.h"
#include "ui/FitText.h"
#include "ui/Glyphs.h"
#include "ui/QtSynchronizer.h"
#include "ui/QtText.h"
#include "ui/ChatView.h"
#include "ui/ColorScheme.h"
#include "ui/PageControl.h"
#include "ui/Zelk_LogFiles.h"
#include "client/ColorSchemes.h"
#include "client/MainWindowRules.h"
#include "ui/UserListDelegate.h"
#include "ui/UserListImages.h"
#include "ui/VirtualKeys.h"
#include "ui/WindowPlace.h"
#include "ui/Zelk_MainFrame.h"
#include "ui/Zelk_Priv.h"
#include "ui/Zelk_PrivFrame.h"
#include "settings/MainWindowStart.h"
#include "ui/components/HintTiming.h"
#include "ui/pictures/PicturesUi.h"
#include "ui/PrivWindows.h"
#include "ui/settings/Zelk_Settings.h"
#include "ui/DesktopNotification.h"
#include "ui/components/ChatExtrasHooks.h"
#include "ui/components/ChatFindBar.h"
#include "client/SpellChecker.h"

namespace {

// The address that both "Strona Zelk" entries open: the panel button and the help menu item.
const char* const kHomePage = "https://github.com/search?q=zelk+tavolin";

}  // namespace

// The initialiser list builds each owner from those before it: the client from the synchronizer,
// the settings owner from the registry, and the logic from client, settings and clock; the named
// members after it come from the logic's and the settings owner's records.
TMainForm::TMainForm(TRegistry& reg, TClock& clock, QWidget* parent)
    : QMainWindow(parent),
      reg_(reg),
      clock_(clock),
      sync_(std::make_unique<TQtSynchronizer>()),
      chatClient_(std::make_unique<TTavolin>(*sync_, &clock_)),
      settings_(std::make_unique<TSettingsOwner>(reg_, ExeDir())),
      logic_(std::make_unique<TMainFormLogic>(*chatClient_, *settings_, clock_, *this)),
      General(logic_->General),
      Sounds(logic_->Sounds),
      Autochange(logic_->Autochange),
      Operator(logic_->Operator),
      BuddyListText(logic_->BuddyListText),
      WindowSettings(settings_->MainWindow),
      StatusLinkText(logic_->StatusLinkText) {
  // FormCreate. The server's guest colours are not known yet.
  InstallHintTiming();
  // Settings are loaded before anything reads them; the logic then hears of it, and the window
  // size and place below come from its WindowStart.
  settings_->LoadAll();
  logic_->SettingsLoaded();
  spellChecker_ = std::make_unique<TSpellChecker>(nullptr, ExeDir() + std::string(kPersonalWordsFile));
  spellLink_ = TOwnerLink::Create(*sync_);
  // When the dictionary has loaded, spelling is checked again everywhere; the loader runs only
  // when the function given to SetSpellLoader is called, and its hand-over goes through
  // spellLink_.
  spellChecker_->DictionaryReady.Add([] { RecheckSpelling(); });
  SetSpellLoader([this] { spellChecker_->LoadInBackground(spellLink_, [] { return OpenSystemDictionary(); }); });
  SetChatExtrasSource([this] { return settings_->ChatExtras; }, spellChecker_.get());
  schemes_ = std::make_unique<TSchemeApplier>(*settings_);
  setMinimumSize(680, 380);
  const TMainWindowStart start = logic_->WindowStart();
  resize(start.Width, start.Height);
  // Moved only when a left or a top is stored, and a missing one keeps the current coordinate: a
  // stored left of 100 with no top moves the window to x 100 at its present y.
  if (start.Left || start.Top) move(start.Left.value_or(x()), start.Top.value_or(y()));
  if (start.State == TWindowShowState::Maximized) setWindowState(Qt::WindowMaximized);
  if (start.State == TWindowShowState::Minimized) setWindowState(Qt::WindowMinimized);


  // dialogForm_ is read when Ask runs; it is created later in this constructor.
  Ask = [this](const std::string& q) { return dialogForm_->Ask(q); };
  // When no browser takes the address, a red line in the System view says so.
  OpenUrl = [this](const std::string& url) {
    if (!QDesktopServices::openUrl(QUrl(ToQ(url))))
      ShowSystemText("<font color=red>** " + HTMLText(NoBrowserText(url)) + "</font>");
  };
  // The room and nick of the last login, not what the dialog's boxes hold now.
  logic_->LoginRoom = [this] { return settings_->Login.RoomName; };

  PrepareProgramFolder(InstallDataDir(), ExeDir());
  WriteMissingLogos(ExeDir());
  BuildWindow();
  BuildPopupMenus();
  // From here on every event of the application passes through eventFilter, which watches for
  // activity and menu shortcuts; the destructor removes the filter first.
  qApp->installEventFilter(this);

  dialogForm_ = new TDialogForm(this);
  listWindows_ = new TListWindows(*logic_, this);
  listWindows_->OpenUrl = [this](const std::string& url) {
    if (OpenUrl) OpenUrl(url);
  };
  // These need roomsMenu_ and helpMenu_, which BuildWindow made; the tools menu goes just before
  // "Pomoc".
  listWindows_->AddRoomListMenuItem(roomsMenu_);
  auto* tools = new QMenu(QStringLiteral("&Narzędzia"), this);
  listWindows_->AddListMenuItems(tools);
  menuBar()->insertMenu(helpMenu_->menuAction(), tools);
  listWindows_->AddAboutMenuItem(helpMenu_);
  loginForm_ = new TLoginForm(*settings_, *chatClient_, this);
  loginForm_->Logic().ExeDir = ExeDir();
  loginForm_->Logic().SystemLine.Add([this](const std::string& html) { ShowSystemText(html); });
  loginForm_->Logic().FavouriteAdded.Add([this](const std::string& room) { AddRoomMenuItem(room); });
  // The favourite rooms the login form holds become items of "Pokoje"; later ones arrive through
  // FavouriteAdded.
  for (const auto& room : loginForm_->RoomList()) AddRoomMenuItem(room);
  // Creates privWindows_, which the picture UI below is given.
  WirePrivate();
  // The id lets the destructor remove this handler.
  settingsChangedId_ = settings_->Changed.Add([this](TSettingsGroup group) { SettingsChanged(group); });
  if (!General.PokazujPanel) panelTop_->hide();
  // BuildWindow wired the System frame while netTools_ was still null, so WireFrame skipped it and
  // that frame is wired to the tools here; later room tabs get it through WireFrame.
  netTools_ = new TNetTools(this, *chatClient_, *logic_);
  netTools_->SelectedUser = [this] { return ActiveSelectedUser(); };
  netTools_->ActiveRoom = [this] { return ActiveCaption(); };
  netTools_->AddMenuItems(tools);
  netTools_->AddUserMenuItems(popupMenuOp_);
  netTools_->WireFrame(mainFrame_);
  pictures_ = std::make_unique<TPicturesUi>(*this, *logic_, *privWindows_, *sync_);

  // The logic's Tick runs once a second, and the client's Tick every 400 ms.
  timerMain_ = new QTimer(this);
  timerMain_->setInterval(1000);
  connect(timerMain_, &QTimer::timeout, this, [this] { logic_->Tick(); });
  timerMain_->start();
  timerSend_ = new QTimer(this);
  timerSend_->setInterval(400);
  connect(timerSend_, &QTimer::timeout, this, [this] { chatClient_->Tick(); });
  timerSend_->start();
}

// Undoes the constructor so that nothing calls into a part already gone: the application filter
// and the spell link first, then the hooks given to the chat views, then the settings handler,
// then the window place, which is skipped when closeEvent already stored it.
TMainForm::~TMainForm() {
  qApp->removeEventFilter(this);
  spellLink_->Disable();
  SetChatExtrasSource(nullptr, nullptr);
  SetSpellLoader(nullptr);
  settings_->Changed.Remove(settingsChangedId_);
  SaveWindow();
  // pictures_ was made with the synchronizer and the private windows, so it goes before both.
  pictures_.reset();
  // The client's thread may still hand something over: stop that first.
  sync_->Shutdown();
  privWindows_.reset();
  // It unsubscribes from the logic's events, so it goes first.
  delete netTools_;
  netTools_ = nullptr;
  // The pages outlive the tabs' logic (Qt destroys them after this body)
  // and still hear focus changes while the window goes: what a tab has not
  // written yet is written now, and no page reaches its tab afterwards.
  for (TMainFrame* frame : roomTabs_) {
    if (TRoomTabLogic* room = frame->RoomLogic()) room->FocusLost();
    frame->BindRoom(nullptr);
  }
  // The logic goes before the client it was built on, and the log window, which has no parent, is
  // destroyed last through its owner.
  logic_.reset();
  chatClient_.reset();
  logFilesForm_.reset();
}

TSettingsForm& TMainForm::SettingsForm() {
  // Made on first use as a child of this window, and kept for later openings.
  if (!settingsForm_) {
    settingsForm_ = new TSettingsForm(*settings_, ExeDir(), this);
    // "Play now" plays the file the row shows, saved or not.
    settingsForm_->Logic.PlaySoundEvent = [this](int event, const TSoundSettings& shown) {
      pictures_->Service().PlaySoundEvent(event, shown);
    };
  }
  return *settingsForm_;
}

TLogFilesForm& TMainForm::LogFilesForm() {
  if (!logFilesForm_) {
    // Made on first use without a parent, so it is a window of its own; logFilesForm_ owns it.
    logFilesForm_ = std::make_unique<TLogFilesForm>(ExeDir());
  }
  return *logFilesForm_;
}

void TMainForm::OpenSettings(int page) {
  // Pages are numbered 0 to 4 in the order of the "Ustawienia" menu.
  SettingsForm().OpenPage(page);
}

void TMainForm::SettingsChanged(TSettingsGroup group) {
  // SettingsRefresh decides from the changed group which parts must follow; the panel is touched
  // only when the refresh carries a visibility.
  const TSettingsRefresh refresh = ::SettingsRefresh(group, General);
  if (refresh.PanelVisible) panelTop_->setVisible(*refresh.PanelVisible);
  if (refresh.RoomViewFonts) {
    mainFrame_->WebBrowser->ApplyFont();
    // Each room view reads FontSource again, which returns the General font values.
    for (TMainFrame* frame : roomTabs_) frame->WebBrowser->ApplyFont();
  }
  if (refresh.PrivateViewFonts) {
    // Private windows are not kept in a list here, so they are found among all top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* form = qobject_cast<TPrivForm*>(w)) form->Frame->WebBrowser->ApplyFont();
  }
}

// Builds the top panel, the page control with the System page, and the menu bar in that order; the
// constructor relies on roomsMenu_ and helpMenu_ existing when this returns.
void TMainForm::BuildWindow() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* panelTop = new QWidget(central);
  panelTop_ = panelTop;
  MarkAsPanel(panelTop);
  auto* buttons = new QHBoxLayout(panelTop);
  buttons->setContentsMargins(2, 2, 2, 2);
  buttons->setSpacing(2);
  // The panel captions are byte strings converted through ToQ, unlike the menu texts below.
  const char* captions[] = {"Po\xB3\xB9\x63z", "Archiwum", "Statystyki", "Ustawienia", "Roz.prywatne",
                            "D\x9Fwi\xEAki", "Operator", "Strona Zelk"};
  const int glyphs[] = {0, 2, 3, 4, 5, 6, 7, 8};
  // Button i gets captions[i] and glyphs[i], and i selects its action: 0 connect, 1 archive, 2
  // statistics, 3 to 6 settings pages 0 to 3, and 7 the home page.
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
      // Kept so that ShowConnection can change its caption, glyph and enabled state.
      buttonConnect_ = b;
      connect(b, &QToolButton::clicked, this, [this] { ButtonConnectClick(); });
    }
    if (i == 1) connect(b, &QToolButton::clicked, this, [this] { ShowLogFiles(); });
    if (i == 2) connect(b, &QToolButton::clicked, this, [this] { netTools_->OpenStatistics(); });
    if (i >= 3 && i <= 6) connect(b, &QToolButton::clicked, this, [this, i] { OpenSettings(i - 3); });
    if (i == 7) connect(b, &QToolButton::clicked, this, [this] { OpenUrl(kHomePage); });
  }
  buttons->addStretch();
  ShrinkFontToFit(panelTop);
  layout->addWidget(panelTop);

  auto* pages = new TPageControl(central);
  pageControl_ = pages;
  // The tab strip asks for a page's state when it paints. The System page can only be highlighted,
  // a room tab also shows when it is not in its room, and a page the logic gives no tab for gets
  // the default state.
  pages->PageTabs()->StateOf = [this](int index) {
    TTabState state;
    int tab = TabOf(qobject_cast<TMainFrame*>(pageControl_->widget(index)));
    if (tab == SystemTab) {
      state.Highlighted = logic_->SystemHighlighted();
    } else if (const TRoomTabLogic* t = logic_->Tab(tab)) {
      state.Highlighted = t->Highlighted;
      state.NotInRoom = !t->InRoom;
    }
    return state;
  };
  // A close request on a tab goes to PageControlMouseUp with that tab's index.
  connect(pages->PageTabs(), &TPageTabBar::CloseRequested, this, [this](int index) { PageControlMouseUp(index); });
  mainFrame_ = new TMainFrame(pageControl_);
  // The font is read from General at the view's first write, not now, so a change made before then
  // still counts.
  mainFrame_->WebBrowser->FontSource = [this] { return TViewFont{General.FontName, General.FontSize, General.FontLine}; };
  pageControl_->addTab(mainFrame_, QStringLiteral("System"));
  WireFrame(mainFrame_);
  connect(pageControl_, &QTabWidget::currentChanged, this, [this](int) {
    logic_->PageActivated(ActiveTab());
    // A page that gets the focus takes the scheme as it is now.
    if (shown_) schemes_->Paint(pageControl_->currentWidget());
  });
  layout->addWidget(pageControl_, 1);
  setCentralWidget(central);

  QMenu* zelk = programMenu_ = menuBar()->addMenu(QStringLiteral("&Zelk"));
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
  zelk->addAction(QStringLiteral("Archiwum wiadomości..."), this, [this] { ShowLogFiles(); })
      ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
  zelk->addSeparator();
  // Alt+F4 is set as a shortcut too; both routes end in closeEvent.
  QAction* exit = zelk->addAction(QStringLiteral("Zamknij"), this, [this] { close(); });
  exit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
  roomsMenu_ = menuBar()->addMenu(QStringLiteral("Po&koje"));
  roomsMenu_->addAction(QStringLiteral("Dodaj aktualny pokój do ulubionych"), this,
                        [this] { MenuItemAddFavouritesClick(); });
  roomsMenu_->addSeparator();
  QMenu* schemes = menuBar()->addMenu(QStringLiteral("&Wygląd"));
  auto* schemeGroup = new QActionGroup(schemes);
  // The scheme saved in the window settings gets the check mark.
  int current = ColorSchemeIndexOf(WindowSettings.ColorScheme);
  for (size_t i = 0; i < kColorSchemeCount; ++i) {
    // Items follow ColorSchemeMenuOrder, while n, the index into ColorSchemeTable, is what a click
    // selects.
    int n = ColorSchemeMenuOrder()[i];
    const TColorSchemeEntry& e = ColorSchemeTable()[static_cast<size_t>(n)];
    QAction* item = schemes->addAction(ToQ(e.Caption), this, [this, n] { SelectColorScheme(n); });
    item->setObjectName(QString::fromLatin1(e.MenuItemName));
    // Ctrl with the entry's function key: a FunctionKey of 3 gives Key_F1 + 2, that is Ctrl+F3.
    item->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_F1 + e.FunctionKey - 1)));
    // The scheme keys work from any window of the program, not only while this one is active.
    item->setShortcutContext(Qt::ApplicationShortcut);
    item->setCheckable(true);
    item->setChecked(n == current);
    // The group keeps a single scheme checked at a time.
    schemeGroup->addAction(item);
  }
  QMenu* settingsMenu = menuBar()->addMenu(QStringLiteral("&Ustawienia"));
  const char* settingsItems[] = {"Główne ...", "Rozmowy prywatne ...", "Zdarzenia dźwiękowe ...", "Operatorskie...",
                                 "Autozamiana wyrazów..."};
  // The panel buttons reach pages 0 to 3; this menu reaches all five.
  for (int page = 0; page < 5; ++page)
    settingsMenu->addAction(QString::fromUtf8(settingsItems[page]), this, [this, page] { OpenSettings(page); });

  QMenu* help = menuBar()->addMenu(QStringLiteral("Pomoc"));
  helpMenu_ = help;
  help->addAction(QStringLiteral("Pomoc..."));
  help->addAction(QStringLiteral("Strona Zelk ..."), this, [this] { OpenUrl(kHomePage); });
  // The Tavolin page address is built from kTavolinChatHost.
  help->addAction(QStringLiteral("Strona Tavolin ..."), this,
                  [this] { OpenUrl("http://" + std::string(kTavolinChatHost)); });
}

// Connects a chat page, System or room, to the logic and to the window's tools; called for each
// page as it is created.
void TMainForm::WireFrame(TMainFrame* frame) {
  frame->OnKey = [this](TMainFrame* f, int vk, bool ctrlOnly, const std::string& text) {
    // The logic decides what the key does, given the page's tab number.
    return logic_->InputKey(TabOf(f), vk, ctrlOnly, text);
  };

  // Skipped for the System page, which is built before netTools_ exists; the constructor wires
  // that one.
  if (netTools_) netTools_->WireFrame(frame);
  // The colour items are added from the logic just before the popup opens.
  frame->OnBeforePopup = [this] { BuildColorMenu(); };
  frame->OnJoinRoom = [this](const std::string& room) { logic_->JoinBuddyRoom(room); };
  frame->OnSystemPrivate = [this](const std::string& entry) { logic_->SystemPrivateWith(entry); };
  connect(frame->WebBrowser, &TChatView::StatusTextChange, this,
          [this](const QString& text) { StatusLinkText = FromQ(text); });
  connect(frame->WebBrowser, &TChatView::ViewMousePress, this, [this](Qt::MouseButton b) { ViewPressed(b); });
  connect(frame->ImgImages, &QToolButton::clicked, this, [this] { pictures_->ShowImages(); });
  connect(frame->ImgSounds, &QToolButton::clicked, this, [this] { pictures_->ShowEffects(); });
  // Completion reads the page's users each time it runs.
  frame->UserText->CompletionNicks = [frame] { return frame->Users(); };
  new TChatZoomControl(frame->WebBrowser, frame);
  // F3 stays the list of banned users here.
  new TChatFindBar(frame->WebBrowser, frame, false);
  // The System page gets no unread control.
  if (frame != mainFrame_) new TChatUnreadControl(frame->WebBrowser);
}

void TMainForm::Notify(const std::string& title, const std::string& text) {
  DesktopNotification(ToQ(title), ToQ(text));
}

void TMainForm::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  FormShow();
}

void TMainForm::FormShow() {
  // Runs once, at the first show. The System page receives the page template first, then the
  // window gets its title, the System layout and the buddy popup menu, and finally the logo is
  // written.
  if (shown_) return;
  shown_ = true;
  WriteToView(mainFrame_->WebBrowser, PageTemplate());
  setWindowTitle(ToQ(logic_->FirstShow()));
  mainFrame_->SetupSystem();
  mainFrame_->PopupMenu = popupMenuBuddy_;
  WriteToView(mainFrame_->WebBrowser, LogoBlock(ExeDir() + "Images/logomain.png"));
  mainFrame_->UserText->setFocus();
}

void TMainForm::ShowLogFiles() {
  // The archive window is made on first use and brought to the front on every call.
  TLogFilesForm& form = LogFilesForm();
  form.show();
  form.raise();
  form.activateWindow();
}

void TMainForm::SelectColorScheme(int n) {
  // The applier hears the change and paints every window.
  logic_->SelectColorScheme(n);
}

void TMainForm::PageControlMouseUp(int index) {
  int tab = TabOf(qobject_cast<TMainFrame*>(pageControl_->widget(index)));
  // A page the window does not know (-1) is ignored; when the logic answers true to closing the
  // tab, the whole window closes.
  if (tab >= 0 && logic_->CloseTab(tab)) this->close();
}

int TMainForm::PageIndex(TMainFrame* frame) const { return pageControl_->indexOf(frame); }

TMainFrame* TMainForm::ActiveFrame() const { return qobject_cast<TMainFrame*>(pageControl_->currentWidget()); }

// With two room tabs, 1 gives roomTabs_[0] and 2 gives roomTabs_[1], while 0, 3 or -1 give null
// unless one of them equals SystemTab.
TMainFrame* TMainForm::Frame(int tab) const {
  if (tab == SystemTab) return mainFrame_;
  if (tab < 1 || static_cast<size_t>(tab) > roomTabs_.size()) return nullptr;
  return roomTabs_[static_cast<size_t>(tab) - 1];
}

TMainFrame* TMainForm::FindRoomTab(const std::string& room) const {
  // The logic finds the tab, and its Id then picks the page; the result is null when the logic has
  // none.
  TRoomTabLogic* t = logic_->FindRoomTab(room);
  return t ? Frame(t->Id) : nullptr;
}

TMainFrame* TMainForm::CreateRoomTab(const std::string& room) {
  // The page is null when the logic gives no tab for the room.
  TRoomTabLogic* t = logic_->CreateRoomTab(room);
  return t ? Frame(t->Id) : nullptr;
}

// Frame finds this page again as roomTabs_[tab - 1] only if tab is one more than the count of room
// tabs before this call, because the page is always appended last.
TRoomTabView* TMainForm::CreateTab(int tab, const std::string& room) {
  auto* frame = new TMainFrame(pageControl_);
  frame->WebBrowser->FontSource = [this] { return TViewFont{General.FontName, General.FontSize, General.FontLine}; };
  int index = pageControl_->addTab(frame, ToQ(room));
  frame->BindRoom(logic_->Tab(tab));
  WireFrame(frame);
  listWindows_->WireFrame(frame);
  pageControl_->setCurrentIndex(index);
  roomTabs_.push_back(frame);
  // Each room page starts with the page template, as the System page does at the first show.
  WriteToView(frame->WebBrowser, PageTemplate());
  // Made inside a window already shown: the applier paints it here, unless
  // it did so already when the tab came to the front.
  if (!shown_ || pageControl_->currentWidget() != frame) schemes_->Paint(frame);
  frame->UserText->setFocus();
  return frame;
}

void TMainForm::SetTabVisible(int tab, bool visible) {
  if (TMainFrame* f = Frame(tab)) pageControl_->setTabVisible(PageIndex(f), visible);
}

void TMainForm::ActivateTab(int tab) {
  if (TMainFrame* f = Frame(tab)) pageControl_->setCurrentWidget(f);
}

// The page added last becomes current.
void TMainForm::ActivateLastPage() { pageControl_->setCurrentIndex(pageControl_->count() - 1); }

int TMainForm::TabOf(TMainFrame* f) const {
  if (!f) return -1;
  if (f == mainFrame_) return SystemTab;
  auto at = std::find(roomTabs_.begin(), roomTabs_.end(), f);
  // Room tab numbers start at 1, so the first entry of roomTabs_ is tab 1; a frame that is not
  // found gives -1.
  return at == roomTabs_.end() ? -1 : static_cast<int>(at - roomTabs_.begin()) + 1;
}

int TMainForm::ActiveTab() const { return TabOf(ActiveFrame()); }

void TMainForm::WriteText(int tab, const std::string& html) {
  // Video blocks are turned into links before the piece is written; a tab without a page is
  // ignored.
  if (TMainFrame* f = Frame(tab)) WriteToView(f->WebBrowser, VideoBlocksAsLinks(html));
}

void TMainForm::SetHighlight(int tab, bool) {
  // The tab strip asks the logic for the state when it paints.
  if (Frame(tab)) pageControl_->tabBar()->update();
}

void TMainForm::SetInRoom(int tab, bool) {
  if (Frame(tab)) pageControl_->tabBar()->update();
}

void TMainForm::SetOperatorMode(int tab, bool on) {
  TMainFrame* frame = Frame(tab);
  // The System page has no operator buttons.
  if (!frame || frame == mainFrame_) return;
  for (QToolButton* b : {frame->ButtonGuest, frame->ButtonWhois, frame->ButtonMute, frame->ButtonBan,
                         frame->ButtonBanIP, frame->ButtonKick, frame->ButtonTopic})
    b->setEnabled(on);
  // With operator mode off, the page has no popup menu.
  frame->PopupMenu = on ? popupMenuOp_ : nullptr;
}

// The count label follows when the list publishes the turn's changes.
void TMainForm::AddUser(int tab, int row, const std::string&) {
  if (TMainFrame* f = Frame(tab)) f->UserInserted(row);
}

void TMainForm::RemoveUser(int tab, int row, const std::string&) {
  if (TMainFrame* f = Frame(tab)) f->UserRemoved(row);
}

void TMainForm::ClearUsers(int tab) {
  if (TMainFrame* f = Frame(tab)) {
    f->ClearUsers();
    // Unlike AddUser and RemoveUser, this updates the count label at once.
    f->UpdateCountLabel();
  }
}

void TMainForm::RepaintUsers(int tab) {
  if (TMainFrame* f = Frame(tab)) f->RepaintUsers();
}

void TMainForm::SetBuddyList(const std::string& listText) { mainFrame_->SetBuddyList(listText); }

void TMainForm::SetTopic(int tab, const std::string& html) {
  if (TMainFrame* f = Frame(tab)) f->ShowTopic(html);
}

void TMainForm::SetRoomCaption(int tab, const std::string& text) {
  if (TMainFrame* f = Frame(tab)) f->SetRoomCaption(text);
}

void TMainForm::ShowConnection(const TConnectionControls& c) {
  buttonConnect_->setText(ToQ(c.ButtonCaption));
  buttonConnect_->setIcon(ToolGlyph(c.ButtonGlyph));
  buttonConnect_->setEnabled(c.ButtonEnabled);
  menuItemConnect_->setEnabled(c.ConnectItem);
  menuItemDisconnect_->setEnabled(c.DisconnectItem);
}

void TMainForm::ShowLoginDialog() { loginForm_->exec(); }

bool TMainForm::AppendToActiveInput(const std::string& tag) {
  TMainFrame* frame = ActiveFrame();
  // Only a room page's entry line takes the tag; the answer is false for the System page, for no
  // page, and for an entry box without a line edit.
  if (!frame || frame == mainFrame_) return false;
  QLineEdit* edit = frame->UserText->lineEdit();
  if (!edit) return false;
  edit->setText(edit->text() + ToQ(tag));
  frame->UserText->setFocus();
  // The cursor goes after the appended tag.
  edit->setCursorPosition(edit->text().size());
  return true;
}

void TMainForm::CloseWithoutQuestion() {
  // For the length of close(), every question is answered with 6, so closeEvent runs without
  // asking; the previous Ask is put back after close returns, whether or not the window closed.
  auto ask = Ask;
  Ask = [](const std::string&) { return 6; };
  close();
  Ask = ask;
}

bool TMainForm::StatisticsVisible() const { return netTools_ && netTools_->StatisticsShown(); }

void TMainForm::SelectUser(int tab, const std::string& nick) {
  if (TMainFrame* f = Frame(tab)) f->SelectEntry(nick);
}

void TMainForm::ShowAway(bool away) {
  // The private windows hear of the change too.
  if (privWindows_) privWindows_->Router.AwayChanged();
  menuItemAway_->setText(away ? QStringLiteral("Status \"Dostępny\"") : QStringLiteral("Status \"Zaraz wracam\""));
}

void TMainForm::WirePrivate() {
  // The router's callbacks read the logic and the settings when called, so a changed away text or
  // login nick counts at once.
  privWindows_ = std::make_unique<TPrivWindows>(*chatClient_, *settings_, reg_, clock_, ExeDir());
  TPrivRouter& priv = privWindows_->Router;
  priv.LoginNick = [this] { return settings_->Login.User; };
  priv.AwayActive = [this] { return logic_->Timer().AwayActive; };
  priv.AwayText = [this] { return logic_->General.Away; };
  priv.NewPrivSound = [this] { return logic_->Sounds.PlayPriv; };
  priv.PlaySoundEvent = [this](int event) { logic_->PlaySoundEvent(event); };
  priv.ApplyReplacements = [this](const std::string& text) { return logic_->ApplyReplacements(text); };
  priv.Overflow = [this](const std::string& text, const std::string& partner) {
    logic_->ShowUnderName(partner, text);
  };
  privWindows_->OnStatusLink = [this](const std::string& link) { logic_->StatusLinkText = link; };
  // A link in a private view opens through the same handler as in a room.
  privWindows_->OnViewPress = [this](Qt::MouseButton button) { ViewPressed(button); };
  // Private messages the logic receives are routed to the private windows.
  logic_->Events.HTMLPriv.Add([this](const std::string& text, const std::string& from, const std::string& to) {
    privWindows_->Router.HTMLPriv(text, from, to);
  });
  logic_->OpenPrivate.Add([this](const std::string& nick) { privWindows_->Router.OpenPrivate(nick); });
}

void TMainForm::AddRoomMenuItem(const std::string& room) {
  QAction* a = roomsMenu_->addAction(ToQ(MenuItemCaption(room)));
  // The room is captured by value, so each item keeps its own name.
  connect(a, &QAction::triggered, this, [this, room] { logic_->JoinRoom(room); });
}

void TMainForm::MenuItemConnectClick() { logic_->ConnectCommand(); }

void TMainForm::MenuItemAddFavouritesClick() {
  // Saved by the login logic through the settings owner (an empty room is
  // refused there); its FavouriteAdded puts the room into "Pokoje".
  loginForm_->AddFavourite(logic_->FavouriteRoom());
}

void TMainForm::MenuItemClearWindowClick() {
  // The logic picks the page to clear; a tab without a page clears nothing.
  if (TMainFrame* f = Frame(logic_->PageToClear())) ClearView(f->WebBrowser);
}

void TMainForm::ViewPressed(Qt::MouseButton button) {
  // Only the left and right buttons reach the logic, as a flag that is true for left.
  if (button == Qt::LeftButton || button == Qt::RightButton) logic_->ViewPressed(button == Qt::LeftButton);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  // Any event of the application may count as activity for the logic.
  if (IsActivityEvent(watched, event)) logic_->Activity();
  if (event->type() == QEvent::ShortcutOverride && MenuTakesKey(watched, static_cast<QKeyEvent*>(event))) {
    // Left unaccepted, the key goes to the menu item instead of the edit
    // line's own binding (Ctrl+A would select all instead of going away).
    event->ignore();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// Decides from the menu bar's shortcuts, enabled or not, whether a key pressed in this window
// belongs to a menu item.
bool TMainForm::MenuTakesKey(QObject* target, const QKeyEvent* key) const {
  auto* widget = qobject_cast<QWidget*>(target);
  // Keys in other windows, and events of objects that are not widgets, are left alone.
  if (!widget || widget->window() != this) return false;
  std::vector<TMenuShortcut> shortcuts;
  std::vector<const QMenu*> menus;
  for (QAction* a : menuBar()->actions())
    if (a->menu()) menus.push_back(a->menu());
  // Indexed rather than iterated, because submenus found along the way are appended to menus and
  // then visited in turn.
  for (size_t i = 0; i < menus.size(); ++i) {
    for (QAction* a : menus[i]->actions()) {
      if (a->menu()) menus.push_back(a->menu());
      // Each shortcut is passed on with its item's enabled state.
      if (!a->shortcut().isEmpty()) shortcuts.push_back({KeyStrokeOf(a->shortcut()), a->isEnabled()});
    }
  }
  return ::MenuTakesKey(KeyStrokeOf(*key), shortcuts);
}

void TMainForm::closeEvent(QCloseEvent* e) {
  // No steps means the logic keeps the window open; otherwise the steps run in the order given
  // before the close is accepted.
  const std::optional<std::vector<TCloseStep>> steps = logic_->CloseWindow();
  if (!steps) {
    e->ignore();
    return;
  }
  for (TCloseStep step : *steps) {
    switch (step) {
      case TCloseStep::StoreWindowPlace:
        SaveWindow();
        break;
      case TCloseStep::CloseArchive:
        if (logFilesForm_) logFilesForm_->close();
        break;
    }
  }
  e->accept();
}

void TMainForm::SaveWindow() {
  // Stored once only, since closeEvent and the destructor may both call this.
  if (saved_) return;
  saved_ = true;
  Qt::WindowStates st = windowState();
  // Maximized wins over minimized when both flags are set.
  const TWindowShowState state = st & Qt::WindowMaximized   ? TWindowShowState::Maximized
                                 : st & Qt::WindowMinimized ? TWindowShowState::Minimized
                                                            : TWindowShowState::Normal;
  // StoredWindowPlace picks from the normal, client and frame geometry.
  TWindowPlace place = StoredWindowPlace(normalGeometry(), geometry(), frameGeometry());
  logic_->StoreWindowPlace(state, place.Left, place.Top, place.Width, place.Height);
}

std::string TMainForm::ActiveSelectedUser() const {
  TMainFrame* f = ActiveFrame();
  // With no active page the nick is empty.
  return f ? logic_->SelectedUserOf(TabOf(f), f->SelectedEntry()) : std::string();
}

// The operator menu starts with a separator, then "Bez koloru", a separator, Kick and Ban;
// BuildColorMenu inserts the colours between the first separator and "Bez koloru".
void TMainForm::BuildPopupMenus() {
  popupMenuOp_ = new QMenu(this);
  popupMenuOp_->addSeparator();
  menuItemUserNoColor_ = popupMenuOp_->addAction(QStringLiteral("Bez koloru"), this, [this] {
    logic_->ClearGuestColor(ActiveSelectedUser(), ActiveCaption());
  });
  popupMenuOp_->addSeparator();
  // Kick and Ban act on the selected user of the active page and on its caption, both read when
  // the item is chosen.
  auto kickOrBan = [this](TUserAction action) { logic_->KickOrBan(action, ActiveSelectedUser(), ActiveCaption()); };
  popupMenuOp_->addAction(QStringLiteral("Kick"), this, [kickOrBan] { kickOrBan(TUserAction::Kick); });
  popupMenuOp_->addAction(QStringLiteral("Ban"), this, [kickOrBan] { kickOrBan(TUserAction::Ban); });

  popupMenuBuddy_ = new QMenu(this);
  popupMenuBuddy_->addAction(QStringLiteral("Rozmowa prywatna..."), this,
                             [this] { logic_->BuddyPrivateWith(mainFrame_->SelectedEntry()); });
  popupMenuBuddy_->addAction(QStringLiteral("Usuń z listy znajomych"), this, [this] {
    const std::string nick = mainFrame_->SelectedEntry();
    // The list and its count change only when the logic has removed the nick.
    if (!logic_->RemoveBuddy(nick)) return;
    mainFrame_->RemoveUser(nick);
    mainFrame_->UpdateCountLabel();
  });
}

void TMainForm::BuildColorMenu() {
  // Each item the logic hands over becomes an action owned by the operator menu, with its own
  // colour swatch.
  for (const TColorMenuItem& item : logic_->TakeColorMenu()) {
    auto* a = new QAction(QIcon(ColorMenuImage(WinColor(item.Color))), ToQ(item.Caption), popupMenuOp_);
    // The tag is captured by value for the click.
    int n = item.Tag;
    connect(a, &QAction::triggered, this,
            [this, n] { logic_->SetGuestColor(ActiveSelectedUser(), ActiveCaption(), n); });
    // After the leading separator, in number order, before "Bez koloru".
    popupMenuOp_->insertAction(menuItemUserNoColor_, a);
  }
}
