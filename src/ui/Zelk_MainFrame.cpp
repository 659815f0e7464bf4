/*
 * Builds one page of the main window: a topic bar, a room caption above the chat view, a user
 * panel beside it in a splitter, and a bottom row with the input line, extras and style controls,
 * then wires their signals to the frame's handlers. The frame works in two modes. Bound to a room
 * tab logic, its list model reads that room's user store. Unbound, as the System tab, the model
 * reads the frame's own buddies_ vector. Row changes arrive through UserInserted and UserRemoved,
 * and the model publishes them in one batch; UsersFlushed then refreshes the count and restores
 * the current nick. Setting HintIndex to -999 marks the hover hint as stale after any change.
 */
#include "ui/Zelk_MainFrame.h"

#include "ui/ColorScheme.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/ContainedFailure.h"
#include "ui/components/HintWindow.h"
#include "ui/components/InputLine.h"
#include "ui/components/StyleBar.h"
#include "protocol/UserListOrder.h"
#include "text/TextFunctions.h"
#include "text/Zelk_Functions.h"
#include "ui/Glyphs.h"
#include "ui/QtText.h"
#include "ui/RoomGlyphs.h"
#include "ui/UserListDelegate.h"
#include "ui/UserListImages.h"
#include "ui/VirtualKeys.h"
#include "ui/UserListModel.h"
#include "ui/ChatView.h"
#include "ui/pictures/RichTopic.h"

namespace {


// Makes a tool button of fixed size (40x34 with a 28x24 icon) and adds it to the given layout. The
// parent widget owns the button, so callers only keep the returned pointer.
QToolButton* Button(QWidget* parent, QLayout* layout, const QString& hint, const QIcon& icon) {
  auto* b = new QToolButton(parent);
  b->setToolTip(hint);
  b->setIcon(icon);
  b->setIconSize(QSize(28, 24));
  b->setFixedSize(40, 34);
  layout->addWidget(b);
  return b;
}

}  // namespace

TMainFrame::TMainFrame(QWidget* parent) : QWidget(parent) {
  // Topic bar: the topic field and, at its right, the navigation buttons.
  PanelTopic = new QWidget(this);
  MarkAsPanel(PanelTopic);
  RichTopic = new TChatTextEdit(PanelTopic);
  QFont bold = RichTopic->font();
  bold.setBold(true);
  RichTopic->setFont(bold);
  // One text line plus 10 pixels: a font 16 pixels high gives a 26-pixel field. With no wrapping
  // and no scroll bars, the topic stays on one line, and text wider than the field is cut off at
  // the right.
  RichTopic->setFixedHeight(RichTopic->fontMetrics().height() + 10);
  RichTopic->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  RichTopic->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  RichTopic->setLineWrapMode(QTextEdit::NoWrap);
  RichTopic->setPlainText(QStringLiteral("Witaj w Zelk - kliencie czatu Tavolin"));
  PanelNavigate = new QWidget(PanelTopic);
  auto* navLayout = new QHBoxLayout(PanelNavigate);
  navLayout->setContentsMargins(0, 0, 0, 0);
  navLayout->setSpacing(2);
  ButtonTopic = Button(PanelNavigate, navLayout, QStringLiteral("Ustaw temat (tylko operator)"),
                       RoomGlyph(TRoomGlyph::Topic));
  ButtonClear = Button(PanelNavigate, navLayout, QStringLiteral("Wyczysc okno"),
                       RoomGlyph(TRoomGlyph::Clear));
  auto* topicLayout = new QHBoxLayout(PanelTopic);
  topicLayout->setContentsMargins(4, 2, 4, 2);
  topicLayout->addWidget(RichTopic, 1);
  topicLayout->addWidget(PanelNavigate);

  // Left: room-name bar above the view.
  PanelRoomName = new QLabel(QStringLiteral("Komunikaty systemowe"), this);
  // Room names and descriptions come from the server: never laid out as HTML.
  PanelRoomName->setTextFormat(Qt::PlainText);
  // Grey with white writing in every scheme. Palette and font, not a style
  // sheet: a sheet of its own would cost every tab a style object.
  KeepOwnColors(PanelRoomName);
  // Without auto-fill, the label would not paint the grey Window colour set in the palette below.
  PanelRoomName->setAutoFillBackground(true);
  QPalette caption = PanelRoomName->palette();
  caption.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
  caption.setColor(QPalette::WindowText, Qt::white);
  PanelRoomName->setPalette(caption);
  QFont small = PanelRoomName->font();
  small.setPixelSize(10);
  PanelRoomName->setFont(small);
  PanelRoomName->setContentsMargins(4, 1, 4, 1);
  WebBrowser = new TChatView(this);
  auto* left = new QWidget(this);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->setSpacing(0);
  leftLayout->addWidget(PanelRoomName);
  leftLayout->addWidget(WebBrowser, 1);

  // Right: the user panel.
  // The user list's panel: its count label and buttons on "CSH_Panel".
  PanelTabRight = new QWidget(this);
  MarkAsPanel(PanelTabRight);
  // The user panel stays between 240 and 420 pixels wide, whatever the splitter is dragged to.
  PanelTabRight->setMinimumWidth(240);
  PanelTabRight->setMaximumWidth(420);
  PanelUserCount = new QLabel(PanelTabRight);
  UserList = new TUserListView(PanelTabRight);
  // The model is a child of the list and is deleted with it. It starts on buddies_, so the list
  // has a source before any BindRoom call.
  userModel_ = new TUserListModel(UserList);
  userModel_->SetPlain(&buddies_);
  UserList->setModel(userModel_);
  UserList->setSelectionMode(QAbstractItemView::SingleSelection);
  UserList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  UserList->setUniformItemSizes(true);
  UserList->setMouseTracking(true);
  // Mouse moves and leaves over the list's viewport reach eventFilter, which drives the hover
  // hint.
  UserList->viewport()->installEventFilter(this);
  UserList->setContextMenuPolicy(Qt::CustomContextMenu);
  delegate_ = new TUserListDelegate(UserList);
  // The delegate fetches each row's line data from the frame at paint time; LineOf turns this into
  // a room logic lookup.
  delegate_->LineOf = [this](int row) { return LineOf(row); };
  // Without a bound room, the spoken text of an entry is the nick itself.
  userModel_->SpokenTextOf = [this](const std::string& nick) {
    return room_ ? room_->SpokenTextOf(nick) : nick;
  };
  UserList->setItemDelegate(delegate_);

  PanelRooms = new QWidget(PanelTabRight);
  PanelRoomsTop = new QLabel(QStringLiteral("Obecny w pokojach: 0"), PanelRooms);
  BuddyRooms = new QListWidget(PanelRooms);
  BuddyRooms->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* roomsLayout = new QVBoxLayout(PanelRooms);
  roomsLayout->setContentsMargins(0, 0, 0, 0);
  roomsLayout->addWidget(PanelRoomsTop);
  roomsLayout->addWidget(BuddyRooms);
  // Only SetupSystem shows this panel, and ShowBuddyRooms does nothing while it is hidden.
  PanelRooms->hide();

  PanelOperator = new QWidget(PanelTabRight);
  auto* opLayout = new QHBoxLayout(PanelOperator);
  opLayout->setContentsMargins(0, 0, 0, 0);
  opLayout->setSpacing(0);
  ButtonGuest =
      Button(PanelOperator, opLayout, QStringLiteral("Nadaj kolor"), RoomGlyph(TRoomGlyph::Guest));
  ButtonWhois = Button(PanelOperator, opLayout, QStringLiteral("WhoIs / Trace Route"),
                       RoomGlyph(TRoomGlyph::Whois));
  ButtonKick = Button(PanelOperator, opLayout, QStringLiteral("Kick"), RoomGlyph(TRoomGlyph::Kick));
  ButtonBanIP =
      Button(PanelOperator, opLayout, QStringLiteral("Ban IP"), RoomGlyph(TRoomGlyph::BanIP));
  ButtonMute = Button(PanelOperator, opLayout, QStringLiteral("Wycisz użytkownika"),
                      RoomGlyph(TRoomGlyph::Mute));
  ButtonBan = Button(PanelOperator, opLayout, QStringLiteral("Ban"), RoomGlyph(TRoomGlyph::Ban));
  opLayout->addStretch();

  PanelUser = new QWidget(PanelTabRight);
  auto* userLayout = new QHBoxLayout(PanelUser);
  userLayout->setContentsMargins(0, 0, 0, 0);
  userLayout->setSpacing(0);
  ButtonPriv =
      Button(PanelUser, userLayout, QStringLiteral("Rozmowa prywatna"), RoomGlyph(TRoomGlyph::Priv));
  ButtonInfo = Button(PanelUser, userLayout, QStringLiteral("Pokaż informacje o osobie"),
                      RoomGlyph(TRoomGlyph::Info));
  ButtonBuddies = Button(PanelUser, userLayout, QStringLiteral("Lista Przyjaciół"),
                         RoomGlyph(TRoomGlyph::Buddies));
  ButtonIgnored = Button(PanelUser, userLayout, QStringLiteral("Lista osób ignorowanych"),
                         RoomGlyph(TRoomGlyph::Ignored));
  ButtonAddFriend = Button(PanelUser, userLayout, QStringLiteral("Dodaj osobę do listy przyjaciół"),
                           RoomGlyph(TRoomGlyph::AddFriend));
  ButtonAddIgnore =
      Button(PanelUser, userLayout, QStringLiteral("Ignoruj osobę"), RoomGlyph(TRoomGlyph::AddIgnore));
  userLayout->addStretch();

  auto* rightLayout = new QVBoxLayout(PanelTabRight);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->setSpacing(2);
  rightLayout->addWidget(PanelUserCount);
  rightLayout->addWidget(UserList, 1);
  rightLayout->addWidget(PanelRooms);
  rightLayout->addWidget(PanelOperator);
  rightLayout->addWidget(PanelUser);

  auto* middle = new QSplitter(Qt::Horizontal, this);
  middle->addWidget(left);
  middle->addWidget(PanelTabRight);
  middle->setStretchFactor(0, 1);
  // The stretch factor of 0 on the left side sends any extra width to the chat view, not the user
  // panel.
  middle->setSizes({500, 240});

  // Bottom panel: input line, extras, text style.
  auto* panelDown = new QWidget(this);
  auto* downLayout = new QHBoxLayout(panelDown);
  downLayout->setContentsMargins(0, 0, 0, 0);
  auto* groupText = new QGroupBox(QStringLiteral("Wpisz Twój tekst"), panelDown);
  UserText = new TInputLine(groupText);
  // The line edit's focus proxy is the combo box, which gets the keys.
  UserText->installEventFilter(this);
  auto* textLayout = new QHBoxLayout(groupText);
  textLayout->setContentsMargins(4, 2, 4, 2);
  textLayout->addWidget(UserText);
  downLayout->addWidget(groupText, 1);

  GroupDodatki = new QGroupBox(QStringLiteral("Dodatki"), panelDown);
  auto* extrasLayout = new QHBoxLayout(GroupDodatki);
  extrasLayout->setContentsMargins(4, 2, 4, 2);
  ImgImages = Button(GroupDodatki, extrasLayout, QStringLiteral("Wybierz obrazek"),
                     RoomGlyph(TRoomGlyph::Images));
  ImgSounds = Button(GroupDodatki, extrasLayout,
                     QStringLiteral("Wybierz obrazek z dźwiękiem (wymaga Zelk_Sound_Pack)"),
                     RoomGlyph(TRoomGlyph::Sounds));
  downLayout->addWidget(GroupDodatki);

  GroupStyle = new QGroupBox(QStringLiteral("Styl i kolor"), panelDown);
  auto* styleLayout = new QHBoxLayout(GroupStyle);
  styleLayout->setContentsMargins(4, 2, 4, 2);
  StyleBar = new TStyleBar(0xFF0000, 0xFF8000, 0xEC00EC, GroupStyle);
  styleLayout->addWidget(StyleBar);
  // Copies of the bar's button pointers, so code holding only the frame can reach each style
  // button.
  FontStyleBold = StyleBar->FontStyleBold;
  FontStyleItalic = StyleBar->FontStyleItalic;
  FontStyleUnderline = StyleBar->FontStyleUnderline;
  ColorStyleNormal = StyleBar->ColorStyleNormal;
  ColorStyleRainbow = StyleBar->ColorStyleRainbow;
  ColorStyleBlend = StyleBar->ColorStyleBlend;
  FontColor1 = StyleBar->FontColor1;
  FontColor2 = StyleBar->FontColor2;
  FontColor3 = StyleBar->FontColor3;
  downLayout->addWidget(GroupStyle);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(PanelTopic);
  layout->addWidget(middle, 1);
  layout->addWidget(panelDown);

  Hint = new THintWindow(this);
  Hint->Images = &UserListImages();
  // Default colour chooser, replaceable after construction. The bar below calls through the
  // frame's member at call time, so a replacement also reaches the bar, and an empty member counts
  // as cancelled.
  ChooseColor = [this](uint32_t& color) { return TStyleBar::ColorDialog(this, color); };
  StyleBar->ChooseColor = [this](uint32_t& color) { return ChooseColor && ChooseColor(color); };

  connect(ButtonTopic, &QToolButton::clicked, this, [this] { ButtonTopicClick(); });
  // Clearing works on the view directly and does not involve the room logic, so it also works on
  // the System tab.
  connect(ButtonClear, &QToolButton::clicked, this, [this] { ClearView(WebBrowser); });
  connect(ButtonGuest, &QToolButton::clicked, this, [this] { ButtonGuestClick(); });
  connect(ButtonKick, &QToolButton::clicked, this, [this] { ButtonKickClick(); });
  connect(ButtonBanIP, &QToolButton::clicked, this, [this] { ButtonBanIPClick(); });
  connect(ButtonMute, &QToolButton::clicked, this, [this] { ButtonMuteClick(); });
  connect(ButtonBan, &QToolButton::clicked, this, [this] { ButtonBanClick(); });
  connect(ButtonInfo, &QToolButton::clicked, this, [this] { ButtonInfoClick(); });
  connect(ButtonAddFriend, &QToolButton::clicked, this, [this] { ButtonAddFriendClick(); });
  connect(ButtonAddIgnore, &QToolButton::clicked, this, [this] { ButtonAddIgnoreClick(); });
  connect(ButtonPriv, &QToolButton::clicked, this, [this] { PrivateWithSelected(); });
  // Only a bound room hears of style changes; the System tab ignores them.
  connect(StyleBar, &TStyleBar::StyleChanged, this, [this] {
    if (room_) room_->StyleChanged(StyleBar->Style());
  });

  // A click records the buddy, capitalised, and lists that buddy's rooms; the listing is a no-op
  // while the rooms panel is hidden.
  connect(UserList, &QListView::clicked, this, [this](const QModelIndex& index) {
    if (!index.isValid()) return;
    SelectedBuddy = Capitalize(userModel_->EntryAt(index.row()));
    ShowBuddyRooms(SelectedBuddy);
  });
  // An invalid index, such as after the list is emptied, clears currentNick_.
  connect(UserList->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& now) {
            // Moves made while the model publishes are not the user's.
            if (!userModel_->Publishing())
              currentNick_ = now.isValid() ? userModel_->EntryAt(now.row()) : std::string();
          });
  // Runs after every batch the model publishes. wasReset tells whether the rows were replaced as a
  // whole.
  connect(userModel_, &TUserListModel::Flushed, this, [this](bool wasReset) { UsersFlushed(wasReset); });
  connect(UserList, &QListView::doubleClicked, this, [this](const QModelIndex&) { PrivateWithSelected(); });
  connect(UserList, &QListView::customContextMenuRequested, this,
          [this](const QPoint& p) { UserListContextMenu(p); });
  connect(BuddyRooms, &QListWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { BuddyRoomsContextMenu(p); });
  // A double-click joins the room named by the item's text, when a handler is set.
  connect(BuddyRooms, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    if (item && OnJoinRoom) OnJoinRoom(FromQ(item->text()));
  });
  // FrameExit: the settings are written whenever the focus leaves the frame.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    // A focus move is counted as entering or leaving only when it crosses the frame's boundary.
    // Moves between two of the frame's own widgets change neither flag.
    bool wasIn = old && isAncestorOf(old), isIn = now && isAncestorOf(now);
    if (!wasIn && isIn) HintIndex = -999;  // FrameEnter
    if (wasIn && !isIn && room_) room_->FocusLost();
  });
  // At this point no room is bound and buddies_ is empty, so the label shows a count of 0.
  UpdateCountLabel();
}

// Meant to be called once, right after construction, to turn the page into the System tab. It
// hides the topic, style, operator and user panels and shows the buddy rooms panel.
void TMainFrame::SetupSystem() {
  IsSystem = true;
  PanelTopic->hide();
  PanelNavigate->hide();
  GroupStyle->hide();
  PanelOperator->hide();
  PanelUser->hide();
  PanelRooms->show();
  // Only the System tab shows the list, so only it pays for the sheet.
  BuddyRooms->setStyleSheet(QStringLiteral("QListWidget::item { height: 17px; }"));
  // A plain list: the buddies are names, not room users.
  UserList->setItemDelegate(new QStyledItemDelegate(UserList));
  UpdateCountLabel();
}

// Passing null returns the list to buddies_. store_ points into the room's Users, so the room must
// stay alive while it is bound.
void TMainFrame::BindRoom(TRoomTabLogic* room) {
  room_ = room;
  store_ = room ? &room->Users : nullptr;
  if (store_)
    userModel_->SetStore(store_);
  else
    userModel_->SetPlain(&buddies_);
  UpdateCountLabel();
}

std::string TMainFrame::RoomName() const { return room_ ? room_->Name : std::string(); }

// Only tells the model; the row shows up when the model publishes its batch.
void TMainFrame::UserInserted(int row) { userModel_->Inserted(row); }

void TMainFrame::UserRemoved(int row) {
  userModel_->Removed(row);
  // Rows below the removed one shift up, so a prepared hint may now belong to a different user.
  HintIndex = -999;
}

// Called through the model's Flushed signal, once per published batch, whether the change was
// single rows or a full reset.
void TMainFrame::UsersFlushed(bool wasReset) {
  UpdateCountLabel();
  UserList->viewport()->update();
  // The hint shows the record as it was; build it again on the next move.
  HintIndex = -999;
  if (!wasReset || currentNick_.empty()) return;
  // A reset drops the selection; the user stays selected where he now is.
  int row = store_ ? store_->IndexOf(currentNick_) : ListIndexOfText(buddies_, currentNick_);
  if (row >= 0) UserList->setCurrentRow(row);
}

// The copy is rebuilt only when the store's version differs from the version copied last.
// usersCopyVersion_ starts at all ones, so the first call copies unless the store reports exactly
// that version.
const std::vector<std::string>& TMainFrame::Users() const {
  if (!store_) return buddies_;
  if (usersCopyVersion_ != store_->Version()) {
    usersCopy_ = store_->Entries();
    usersCopyVersion_ = store_->Version();
  }
  return usersCopy_;
}

int TMainFrame::UserCount() const { return store_ ? static_cast<int>(store_->Size()) : static_cast<int>(buddies_.size()); }

// Only works on the System tab. Removing a row from the model and flushing right away makes the
// change visible at once, without waiting for the next batch.
bool TMainFrame::RemoveUser(const std::string& nick) {
  if (store_) return false;  // a room's list changes in its store
  int at = ListIndexOfText(buddies_, nick);
  if (at < 0) return false;
  buddies_.erase(buddies_.begin() + at);
  userModel_->Removed(at);
  userModel_->Flush();
  HintIndex = -999;
  return true;
}

// In room mode the store is left untouched; only the model is reset to re-read it.
void TMainFrame::ClearUsers() {
  if (!store_) buddies_.clear();
  userModel_->Reset();
  userModel_->Flush();
  currentNick_.clear();
  HintIndex = -999;
  Hint->Withdraw();
  // The rooms below belong to a buddy of the list just emptied; after a
  // disconnect they would show where someone was.
  BuddyRooms->clear();
  PanelRoomsTop->setText(QStringLiteral("Obecny w pokojach: 0"));
}

// ClearUsers publishes an empty list first, then the new names are published with a second reset.
// This order leaves no stale current nick or rooms panel from the old list.
void TMainFrame::SetBuddies(const std::vector<std::string>& nicks) {
  ClearUsers();
  buddies_ = nicks;
  userModel_->Reset();
  userModel_->Flush();
  UpdateCountLabel();
}

// The raw answer is kept in BuddyListText, because ShowBuddyRooms reads each buddy's rooms from it
// later.
void TMainFrame::SetBuddyList(const std::string& listText) {
  BuddyListText = listText;
  BuddyRooms->clear();
  // The rooms of the last clicked buddy are listed again from the new answer, even if that buddy
  // is no longer listed.
  SetBuddies(BuddyNames(listText));
  if (!SelectedBuddy.empty()) ShowBuddyRooms(SelectedBuddy);
}

void TMainFrame::ShowBuddyRooms(const std::string& nick) {
  if (PanelRooms->isHidden()) return;
  BuddyRooms->clear();
  std::vector<std::string> rooms = BuddyRoomsOf(BuddyListText, nick);
  for (const auto& room : rooms) BuddyRooms->addItem(ToQ(room));
  // The caption is built from the nick and the number of rooms found, so it is updated even when
  // the count is 0.
  PanelRoomsTop->setText(ToQ(BuddyRoomsCaption(nick, rooms.size())));
}

void TMainFrame::RepaintUsers() {
  // Painted with the list's next batch: a busy room changes many records a
  // second, and one paint per frame shows them all.
  userModel_->RequestRepaint();
  HintIndex = -999;
}

void TMainFrame::UpdateCountLabel() {
  PanelUserCount->setText(ToQ(UserCountCaption(IsSystem, static_cast<size_t>(UserCount()))));
}

void TMainFrame::ShowTopic(const std::string& html) {
  // The field is cleared first, so no part of the old topic stays next to the new HTML.
  RichTopic->clear();
  ShowHTMLInRichEdit(RichTopic, html);
}

void TMainFrame::ShowStyle(const TTextStyle& style) {
  TFrameSettings s;
  // TFrameSettings derives from TTextStyle. Only its TTextStyle part is taken from style, and its
  // other fields keep their default values.
  static_cast<TTextStyle&>(s) = style;
  StyleBar->SetStyle(s);
}

void TMainFrame::ShowInputLimit(int limit) { UserText->SetLimit(limit); }

void TMainFrame::SetRoomCaption(const std::string& text) { PanelRoomName->setText(ToQ(text)); }

std::string TMainFrame::SelectedEntry() const {
  QModelIndex current = UserList->currentIndex();
  // A current row that is not also selected does not count, so the buttons get an empty entry in
  // that case.
  if (!current.isValid() || !UserList->selectionModel()->isSelected(current)) return {};
  return userModel_->EntryAt(current.row());
}

void TMainFrame::SelectEntry(const std::string& nick) {
  // Does nothing on the System tab, because buddies_ has no store lookup.
  if (!store_) return;
  const int row = store_->IndexOf(nick);
  if (row >= 0) UserList->setCurrentRow(row);
}

TUserLine TMainFrame::LineOf(int row) const {
  // Without a room, every row gets a line built from a default user and an empty string.
  return room_ ? room_->LineOf(userModel_->EntryAt(row)) : BuildUserLine(TZelkUser{}, std::string());
}

// Both paths pass the selected entry, which may be empty; the receiver decides what to do with an
// empty one.
void TMainFrame::PrivateWithSelected() {
  if (room_)
    room_->PrivateWith(SelectedEntry());
  else if (OnSystemPrivate)
    OnSystemPrivate(SelectedEntry());
}

// The System tab has no room, so these buttons do nothing there.
void TMainFrame::SendUserAction(TUserAction action) {
  if (room_) room_->UserButton(action, SelectedEntry());
}

void TMainFrame::ButtonGuestClick() { SendUserAction(TUserAction::Guest); }
void TMainFrame::ButtonKickClick() { SendUserAction(TUserAction::Kick); }
void TMainFrame::ButtonBanClick() { SendUserAction(TUserAction::Ban); }
void TMainFrame::ButtonBanIPClick() { SendUserAction(TUserAction::BanIP); }
void TMainFrame::ButtonInfoClick() { SendUserAction(TUserAction::Info); }
void TMainFrame::ButtonMuteClick() { SendUserAction(TUserAction::Mute); }
void TMainFrame::ButtonAddFriendClick() { SendUserAction(TUserAction::AddFriend); }
void TMainFrame::ButtonAddIgnoreClick() { SendUserAction(TUserAction::AddIgnore); }

void TMainFrame::ButtonTopicClick() {
  if (room_) room_->SendTopic(FromQ(RichTopic->toPlainText()));
}

bool TMainFrame::UserTextKey(const QKeyEvent& key) {
  if (!OnKey) return false;
  // The keypad flag is ignored, so Ctrl with keypad Enter counts as Ctrl only, while Ctrl+Shift
  // does not.
  bool ctrlOnly = (key.modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
  // The text is read before the handler runs, so the history gets the line as it was sent, even if
  // the rule clears it.
  std::string text = FromQ(UserText->currentText());
  TInputKeyRule rule = OnKey(this, VirtualKeyOf(key), ctrlOnly, text);
  // Consumed when pasted: the line edit would paste the first line a
  // second time.
  if (rule.PasteWhole && UserText->PasteWhole()) return true;
  if (rule.Action == TInputKeyAction::Send) UserText->AddToHistory(text);
  // With no OnKey handler set, the function returns false and the input line handles the key
  // itself.
  return rule.Consumed;
}

void TMainFrame::UserListMouseMove(const QPoint& pos, const QPoint& globalPos) {
  QModelIndex index = UserList->indexAt(pos);
  if (!index.isValid() || !room_) {
    Hint->Withdraw();
    return;
  }
  int row = index.row();
  // Markup is built only when the pointer moves to another row; on the same row the hint only
  // follows the pointer. Empty markup keeps the previous hint text.
  if (row != HintIndex) {
    HintIndex = row;
    try {
      std::string markup = room_->HintOf(userModel_->EntryAt(row));
      if (!markup.empty()) Hint->SetMarkup(markup);
    } catch (...) {
      // The previous hint stays.
      ContainedFailure("TMainFrame::UserListMouseMove");
    }
  }
  Hint->ShowAt(globalPos);
}

// Making the clicked row current also selects it in single-selection mode, so the menu's actions
// act through SelectedEntry on the row under the pointer. The hint is withdrawn so it does not
// cover the menu.
void TMainFrame::UserListContextMenu(const QPoint& pos) {
  QModelIndex index = UserList->indexAt(pos);
  if (!index.isValid()) return;
  UserList->setCurrentIndex(index);
  Hint->Withdraw();
  if (OnBeforePopup) OnBeforePopup();
  if (PopupMenu) PopupMenu->popup(UserList->viewport()->mapToGlobal(pos));
}

void TMainFrame::BuddyRoomsContextMenu(const QPoint& pos) {
  QListWidgetItem* item = BuddyRooms->itemAt(pos);
  // Right-clicking only makes the item under the pointer current; no menu opens for this list.
  if (item) BuddyRooms->setCurrentItem(item);
}

bool TMainFrame::eventFilter(QObject* watched, QEvent* event) {
  // Viewport events are always passed on (false is returned), so the list still handles its own
  // hover and clicks.
  if (watched == UserList->viewport()) {
    if (event->type() == QEvent::MouseMove) {
      auto* m = static_cast<QMouseEvent*>(event);
      UserListMouseMove(m->position().toPoint(), m->globalPosition().toPoint());
    } else if (event->type() == QEvent::Leave) {
      Hint->Withdraw();
    }
    return false;
  }
  if (watched == UserText && event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    // Returning true stops the input line from seeing the key. This filter runs before the input
    // line's own handling of the key.
    return UserTextKey(*k);
  }
  return QWidget::eventFilter(watched, event);
}

// Reads the input history straight from the input line; the frame keeps no copy of its own.
const TInputHistory& TMainFrame::History() const { return UserText->History(); }
