#include "ui/Zelk_MainFrame.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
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

#include "ui/components/HintWindow.h"
#include "platform/Registry.h"
#include "protocol/Tavolin.h"
#include "protocol/UserListOrder.h"
#include "text/TavolinFunctions.h"
#include "text/Zelk_Functions.h"
#include "ui/QtText.h"
#include "ui/UserListDelegate.h"
#include "ui/UserListImages.h"
#include "ui/Zelk_BrowserView.h"
#include "ui/pictures/RichTopic.h"

namespace {


/// A button glyph: a rounded coloured tile with a short label.
QIcon TileGlyph(const QColor& fill, const QString& label) {
  QPixmap pm(28, 24);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(fill.darker(150), 1));
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(1.5, 1.5, 25, 21), 4, 4);
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(label.size() > 2 ? 9 : 12);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 0, 28, 24), Qt::AlignCenter, label);
  return QIcon(pm);
}

QToolButton* Button(QWidget* parent, QLayout* layout, const QString& hint, const QIcon& icon) {
  auto* b = new QToolButton(parent);
  b->setToolTip(hint);
  b->setIcon(icon);
  b->setIconSize(QSize(28, 24));
  b->setFixedSize(40, 34);
  layout->addWidget(b);
  return b;
}

QToolButton* StyleButton(QWidget* parent, QLayout* layout, const QString& hint, const QString& label,
                         bool exclusive) {
  auto* b = new QToolButton(parent);
  b->setToolTip(hint);
  b->setText(label);
  b->setCheckable(true);
  b->setAutoExclusive(exclusive);
  b->setFixedSize(24, 22);
  layout->addWidget(b);
  return b;
}

}  // namespace

TMainFrame::TMainFrame(QWidget* parent) : QWidget(parent) {
  // Topic bar: the topic field and, at its right, the navigation buttons.
  PanelTopic = new QWidget(this);
  RichTopic = new QTextEdit(PanelTopic);
  QFont bold = RichTopic->font();
  bold.setBold(true);
  RichTopic->setFont(bold);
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
                       TileGlyph(QColor(200, 120, 20), QStringLiteral("T")));
  ButtonClear = Button(PanelNavigate, navLayout, QStringLiteral("Wyczysc okno"),
                       TileGlyph(QColor(120, 120, 130), QStringLiteral("C")));
  auto* topicLayout = new QHBoxLayout(PanelTopic);
  topicLayout->setContentsMargins(4, 2, 4, 2);
  topicLayout->addWidget(RichTopic, 1);
  topicLayout->addWidget(PanelNavigate);

  // Left: room-name bar above the view.
  PanelRoomName = new QLabel(QStringLiteral("Komunikaty systemowe"), this);
  PanelRoomName->setStyleSheet(
      QStringLiteral("background:#808080; color:white; font-size:10px; padding:1px 4px;"));
  WebBrowser = new TBrowserView(this);
  auto* left = new QWidget(this);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->setSpacing(0);
  leftLayout->addWidget(PanelRoomName);
  leftLayout->addWidget(WebBrowser, 1);

  // Right: the user panel.
  PanelTabRight = new QWidget(this);
  PanelTabRight->setMinimumWidth(240);
  PanelTabRight->setMaximumWidth(420);
  PanelUserCount = new QLabel(PanelTabRight);
  UserList = new QListWidget(PanelTabRight);
  UserList->setUniformItemSizes(true);
  UserList->setMouseTracking(true);
  UserList->viewport()->installEventFilter(this);
  UserList->setContextMenuPolicy(Qt::CustomContextMenu);
  delegate_ = new TUserListDelegate(UserList);
  delegate_->LineOf = [this](int row) { return LineOf(row); };
  UserList->setItemDelegate(delegate_);

  PanelRooms = new QWidget(PanelTabRight);
  PanelRoomsTop = new QLabel(QStringLiteral("Obecny w pokojach: 0"), PanelRooms);
  BuddyRooms = new QListWidget(PanelRooms);
  BuddyRooms->setContextMenuPolicy(Qt::CustomContextMenu);
  BuddyRooms->setStyleSheet(QStringLiteral("QListWidget::item { height: 17px; }"));
  auto* roomsLayout = new QVBoxLayout(PanelRooms);
  roomsLayout->setContentsMargins(0, 0, 0, 0);
  roomsLayout->addWidget(PanelRoomsTop);
  roomsLayout->addWidget(BuddyRooms);
  PanelRooms->hide();

  PanelOperator = new QWidget(PanelTabRight);
  auto* opLayout = new QHBoxLayout(PanelOperator);
  opLayout->setContentsMargins(0, 0, 0, 0);
  opLayout->setSpacing(0);
  ButtonGuest =
      Button(PanelOperator, opLayout, QStringLiteral("Nadaj kolor"), TileGlyph(QColor(40, 160, 200), "Kol"));
  ButtonWhois = Button(PanelOperator, opLayout, QStringLiteral("WhoIs / Trace Route"),
                       TileGlyph(QColor(90, 90, 180), "W"));
  ButtonKick = Button(PanelOperator, opLayout, QStringLiteral("Kick"), TileGlyph(QColor(220, 130, 20), "K"));
  ButtonBanIP =
      Button(PanelOperator, opLayout, QStringLiteral("Ban IP"), TileGlyph(QColor(150, 20, 20), "IP"));
  ButtonMute = Button(PanelOperator, opLayout, QStringLiteral("Wycisz użytkownika"),
                      TileGlyph(QColor(110, 110, 120), "M"));
  ButtonBan = Button(PanelOperator, opLayout, QStringLiteral("Ban"), TileGlyph(QColor(200, 30, 30), "B"));
  opLayout->addStretch();

  PanelUser = new QWidget(PanelTabRight);
  auto* userLayout = new QHBoxLayout(PanelUser);
  userLayout->setContentsMargins(0, 0, 0, 0);
  userLayout->setSpacing(0);
  ButtonPriv =
      Button(PanelUser, userLayout, QStringLiteral("Rozmowa prywatna"), TileGlyph(QColor(240, 180, 40), "P"));
  ButtonInfo = Button(PanelUser, userLayout, QStringLiteral("Pokaż informacje o osobie"),
                      TileGlyph(QColor(50, 120, 210), "i"));
  ButtonBuddies = Button(PanelUser, userLayout, QStringLiteral("Lista Przyjaciół"),
                         TileGlyph(QColor(230, 60, 100), "LP"));
  ButtonIgnored = Button(PanelUser, userLayout, QStringLiteral("Lista osób ignorowanych"),
                         TileGlyph(QColor(90, 90, 90), "LI"));
  ButtonAddFriend = Button(PanelUser, userLayout, QStringLiteral("Dodaj osobę do listy przyjaciół"),
                           TileGlyph(QColor(40, 170, 70), "+P"));
  ButtonAddIgnore =
      Button(PanelUser, userLayout, QStringLiteral("Ignoruj osobę"), TileGlyph(QColor(60, 60, 60), "+I"));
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
  middle->setSizes({500, 240});

  // Bottom panel: input line, extras, text style.
  auto* panelDown = new QWidget(this);
  auto* downLayout = new QHBoxLayout(panelDown);
  downLayout->setContentsMargins(0, 0, 0, 0);
  auto* groupText = new QGroupBox(QStringLiteral("Wpisz Twój tekst"), panelDown);
  UserText = new QComboBox(groupText);
  UserText->setEditable(true);
  UserText->setInsertPolicy(QComboBox::NoInsert);
  // A plain edit line: the history is browsed with the arrow keys.
  UserText->setStyleSheet(QStringLiteral("QComboBox::drop-down { width: 0px; border: none; }"));
  UserText->lineEdit()->setMaxLength(500);
  QFont inputFont = UserText->font();
  inputFont.setBold(true);
  UserText->setFont(inputFont);
  UserText->setToolTip(QStringLiteral("Tutaj wpisz Twój tekst do wysłania. <ENTER> wysyła."));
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
                     TileGlyph(QColor(250, 190, 30), ":)"));
  ImgSounds = Button(GroupDodatki, extrasLayout,
                     QStringLiteral("Wybierz obrazek z dźwiękiem (wymaga Zelk_Sound_Pack)"),
                     TileGlyph(QColor(120, 80, 200), "♪"));
  downLayout->addWidget(GroupDodatki);

  GroupStyle = new QGroupBox(QStringLiteral("Styl i kolor"), panelDown);
  auto* styleLayout = new QHBoxLayout(GroupStyle);
  styleLayout->setContentsMargins(4, 2, 4, 2);
  styleLayout->setSpacing(1);
  FontStyleBold =
      StyleButton(GroupStyle, styleLayout, QStringLiteral("Pogrubiony"), QStringLiteral("B"), false);
  FontStyleItalic =
      StyleButton(GroupStyle, styleLayout, QStringLiteral("Kursywa"), QStringLiteral("I"), false);
  FontStyleUnderline =
      StyleButton(GroupStyle, styleLayout, QStringLiteral("Podkreślenie"), QStringLiteral("U"), false);
  QFont f = FontStyleBold->font();
  f.setBold(true);
  FontStyleBold->setFont(f);
  f.setBold(false);
  f.setItalic(true);
  FontStyleItalic->setFont(f);
  f.setItalic(false);
  f.setUnderline(true);
  FontStyleUnderline->setFont(f);
  styleLayout->addSpacing(4);
  ColorStyleNormal =
      StyleButton(GroupStyle, styleLayout, QStringLiteral("Kolor jednolity"), QStringLiteral("■"), true);
  ColorStyleRainbow =
      StyleButton(GroupStyle, styleLayout, QStringLiteral("Tęcza kolorów"), QStringLiteral("≋"), true);
  ColorStyleBlend =
      StyleButton(GroupStyle, styleLayout, QStringLiteral("Przejście pomiędzu dwoma kolorami (wybór obok)"),
                  QStringLiteral("◐"), true);
  ColorStyleNormal->setChecked(true);
  styleLayout->addSpacing(4);
  auto swatch = [&](const QString& hint) {
    auto* b = new QToolButton(GroupStyle);
    b->setToolTip(hint);
    b->setFixedSize(22, 22);
    b->setIconSize(QSize(14, 14));
    styleLayout->addWidget(b);
    b->installEventFilter(this);
    return b;
  };
  FontColor1 = swatch(QStringLiteral("Kolor tekstu jednolitego"));
  FontColor2 = swatch(QStringLiteral("Kolor 1"));
  FontColor3 = swatch(QStringLiteral("Kolor 2"));
  SetSwatch(FontColor1, 0xFF0000);
  SetSwatch(FontColor2, 0xFF8000);
  SetSwatch(FontColor3, 0xEC00EC);
  downLayout->addWidget(GroupStyle);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(PanelTopic);
  layout->addWidget(middle, 1);
  layout->addWidget(panelDown);

  Hint = new THintWindow(this);
  Hint->Images = &UserListImages();
  ChooseColor = [this](uint32_t& color) {
    QColor chosen = QColorDialog::getColor(WinColor(color), this);
    if (!chosen.isValid()) return false;
    color = static_cast<uint32_t>(chosen.red()) | (static_cast<uint32_t>(chosen.green()) << 8) |
            (static_cast<uint32_t>(chosen.blue()) << 16);
    return true;
  };

  connect(ButtonTopic, &QToolButton::clicked, this, [this] { ButtonTopicClick(); });
  connect(ButtonClear, &QToolButton::clicked, this, [this] { ClearView(WebBrowser); });
  connect(ButtonGuest, &QToolButton::clicked, this, [this] { ButtonGuestClick(); });
  connect(ButtonKick, &QToolButton::clicked, this, [this] { ButtonKickClick(); });
  connect(ButtonBanIP, &QToolButton::clicked, this, [this] { ButtonBanIPClick(); });
  connect(ButtonMute, &QToolButton::clicked, this, [this] { ButtonMuteClick(); });
  connect(ButtonBan, &QToolButton::clicked, this, [this] { ButtonBanClick(); });
  connect(ButtonInfo, &QToolButton::clicked, this, [this] { ButtonInfoClick(); });
  connect(ButtonAddFriend, &QToolButton::clicked, this, [this] { ButtonAddFriendClick(); });
  connect(ButtonAddIgnore, &QToolButton::clicked, this, [this] { ButtonAddIgnoreClick(); });
  connect(ButtonPriv, &QToolButton::clicked, this, [this] {
    std::string entry;
    TZelkUser record;
    if (Selected(entry, record) && OpenPrivate) OpenPrivate(entry);
  });
  connect(ColorStyleNormal, &QToolButton::clicked, this, [this] { ChooseColorStyle(TColorStyle::Normal); });
  connect(ColorStyleRainbow, &QToolButton::clicked, this, [this] { ChooseColorStyle(TColorStyle::Rainbow); });
  connect(ColorStyleBlend, &QToolButton::clicked, this, [this] { ChooseColorStyle(TColorStyle::Blend); });

  connect(UserList, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    if (!item) return;
    SelectedBuddy = Capitalize(FromQ(item->text()));
    ShowBuddyRooms(SelectedBuddy);
  });
  connect(UserList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) {
    std::string entry;
    TZelkUser record;
    if (Selected(entry, record) && OpenPrivate) OpenPrivate(entry);
  });
  connect(UserList, &QListWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { UserListContextMenu(p); });
  connect(BuddyRooms, &QListWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { BuddyRoomsContextMenu(p); });
  connect(BuddyRooms, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    if (!item || !ChatClient) return;
    SendFirst("/join " + FromQ(item->text()), RoomName);
  });
  // FrameExit: the settings are written whenever the focus leaves the frame.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    bool wasIn = old && isAncestorOf(old), isIn = now && isAncestorOf(now);
    if (!wasIn && isIn) HintIndex = -999;  // FrameEnter
    if (wasIn && !isIn && Registry) SaveFrameSettings(*Registry);
  });
  UpdateCountLabel();
}

void TMainFrame::SetupSystem() {
  IsSystem = true;
  RoomName.clear();
  PanelTopic->hide();
  PanelNavigate->hide();
  GroupStyle->hide();
  PanelOperator->hide();
  PanelUser->hide();
  PanelRooms->show();
  // A plain list: the buddies are names, not room users.
  UserList->setItemDelegate(new QStyledItemDelegate(UserList));
  UpdateCountLabel();
  // Its style controls are hidden and nothing reads them back: the focus
  // leaving the System tab has nothing new to write.
  stored_ = Style();
}

bool TMainFrame::InsertUserSorted(const std::string& nick) {
  int at = ::InsertUserSorted(users_, nick);
  if (at < 0) return false;
  UserList->insertItem(at, ToQ(nick));
  return true;
}

bool TMainFrame::RemoveUser(const std::string& nick) {
  int at = ListIndexOfText(users_, nick);
  if (at < 0) return false;
  users_.erase(users_.begin() + at);
  delete UserList->takeItem(at);
  HintIndex = -999;
  return true;
}

void TMainFrame::ClearUsers() {
  users_.clear();
  UserList->clear();
  HintIndex = -999;
  Hint->hide();
}

void TMainFrame::SetBuddies(const std::vector<std::string>& nicks) {
  ClearUsers();
  for (const auto& n : nicks) {
    users_.push_back(n);
    UserList->addItem(ToQ(n));
  }
  UpdateCountLabel();
}

void TMainFrame::SetBuddyList(const std::string& listText) {
  BuddyListText = listText;
  BuddyRooms->clear();
  SetBuddies(BuddyNames(listText));
  if (!SelectedBuddy.empty()) ShowBuddyRooms(SelectedBuddy);
}

void TMainFrame::ShowBuddyRooms(const std::string& nick) {
  if (PanelRooms->isHidden()) return;
  BuddyRooms->clear();
  std::vector<std::string> rooms = BuddyRoomsOf(BuddyListText, nick);
  for (const auto& room : rooms) BuddyRooms->addItem(ToQ(room));
  PanelRoomsTop->setText(ToQ(nick + " obecny w pokojach: " + std::to_string(rooms.size())));
}

void TMainFrame::RepaintUsers() {
  UserList->viewport()->update();
  // The hint shows the record as it was; build it again on the next move.
  HintIndex = -999;
}

void TMainFrame::UpdateCountLabel() {
  std::string n = std::to_string(users_.size());
  PanelUserCount->setText(IsSystem ? QStringLiteral("Lista obecnych przyjaciół : ") + ToQ(n)
                                   : QStringLiteral("Lista użytkowników : ") + ToQ(n));
}

void TMainFrame::SetTopic(const std::string& html) {
  TopicText = html;
  RichTopic->clear();
  ShowHTMLInRichEdit(RichTopic, html);
}

void TMainFrame::SetRoomCaption(const std::string& text) { PanelRoomName->setText(ToQ(text)); }

std::string TMainFrame::SelectedEntry() const {
  QListWidgetItem* item = UserList->currentItem();
  return item && item->isSelected() ? FromQ(item->text()) : std::string();
}

TUserLine TMainFrame::LineOf(int row) const {
  if (row < 0 || row >= static_cast<int>(users_.size()) || !ChatClient)
    return BuildUserLine(TZelkUser{}, std::string());
  return BuildUserLine(ChatClient->Model.FindUser(users_[row], RoomName), ChatClient->OwnIP);
}

std::string TMainFrame::BuildUserHint(const TZelkUser& user) const { return ::BuildUserHint(user); }

bool TMainFrame::Selected(std::string& entry, TZelkUser& record) const {
  if (!InRoom || !ChatClient) return false;
  entry = SelectedEntry();
  if (entry.empty()) return false;
  record = ChatClient->Model.FindUser(entry, RoomName);
  return true;
}

void TMainFrame::SendFirst(const std::string& text, const std::string& room) {
  if (ChatClient && !text.empty()) ChatClient->QueueTextFirst(text, room);
}

void TMainFrame::SendUserAction(TUserAction action) {
  std::string entry;
  TZelkUser record;
  if (!Selected(entry, record)) return;
  SendFirst(UserActionCommand(action, entry, ChatClient->Nick, record, ChatClient->Model.GuestColorCount),
            RoomName);
}

void TMainFrame::ButtonGuestClick() { SendUserAction(TUserAction::Guest); }
void TMainFrame::ButtonKickClick() { SendUserAction(TUserAction::Kick); }
void TMainFrame::ButtonBanClick() { SendUserAction(TUserAction::Ban); }
void TMainFrame::ButtonBanIPClick() { SendUserAction(TUserAction::BanIP); }
void TMainFrame::ButtonInfoClick() { SendUserAction(TUserAction::Info); }

void TMainFrame::ButtonMuteClick() {
  std::string entry;
  TZelkUser record;
  if (!Selected(entry, record) || record.Empty()) return;
  std::string command = UserActionCommand(TUserAction::Mute, entry, ChatClient->Nick, record, 0);
  ChatClient->Model.SetMuted(record.Nick, RoomName, !record.Muted);
  SendFirst(command, record.Room);
}

void TMainFrame::ButtonAddFriendClick() {
  std::string entry;
  TZelkUser record;
  if (!Selected(entry, record) || record.Empty()) return;
  std::string command = UserActionCommand(TUserAction::AddFriend, entry, ChatClient->Nick, record, 0);
  ChatClient->Model.SetBuddy(record.Nick, !record.Buddy);
  SendFirst(command, record.Room);
}

void TMainFrame::ButtonAddIgnoreClick() {
  std::string entry;
  TZelkUser record;
  if (!Selected(entry, record) || record.Empty()) return;
  std::string command = UserActionCommand(TUserAction::AddIgnore, entry, ChatClient->Nick, record, 0);
  ChatClient->Model.SetIgnored(record.Nick, !record.Ignored);
  SendFirst(command, record.Room);
}

void TMainFrame::ButtonTopicClick() {
  if (!ChatClient) return;
  ApplyTextStyle();
  std::string topic = Trim(FromQ(RichTopic->toPlainText()));
  SendFirst("/topic " + topic, RoomName);
}

TFrameSettings TMainFrame::Style() const {
  TFrameSettings s;
  s.Bold = FontStyleBold->isChecked();
  s.Italic = FontStyleItalic->isChecked();
  s.Underline = FontStyleUnderline->isChecked();
  s.Normal = ColorStyleNormal->isChecked();
  s.Rainbow = ColorStyleRainbow->isChecked();
  s.Blend = ColorStyleBlend->isChecked();
  s.Color1 = colors_[0];
  s.Color2 = colors_[1];
  s.Color3 = colors_[2];
  s.Topic = TopicText;
  return s;
}

void TMainFrame::SetStyle(const TFrameSettings& s) {
  FontStyleBold->setChecked(s.Bold);
  FontStyleItalic->setChecked(s.Italic);
  FontStyleUnderline->setChecked(s.Underline);
  TColorStyle chosen = ColorStyleOf(s);
  QToolButton* button = chosen == TColorStyle::Normal    ? ColorStyleNormal
                        : chosen == TColorStyle::Rainbow ? ColorStyleRainbow
                                                         : ColorStyleBlend;
  button->setChecked(true);
  UserText->lineEdit()->setMaxLength(InputLimit(chosen));
  SetSwatch(FontColor1, s.Color1);
  SetSwatch(FontColor2, s.Color2);
  SetSwatch(FontColor3, s.Color3);
}

void TMainFrame::ApplyTextStyle() {
  if (ChatClient) ChatClient->TextEffects = TextEffectsOfStyle(Style());
}

void TMainFrame::ChooseColorStyle(TColorStyle style) {
  UserText->lineEdit()->setMaxLength(InputLimit(style));
}

void TMainFrame::LoadFrameSettings(TRegistry& reg) {
  if (IsSystem) return;
  TFrameSettings s = Style();
  s.Topic.clear();
  // What is stored equals the controls until the user changes them; a room
  // never styled has no key, and opening one would create it and rewrite
  // the whole file for every new tab.
  stored_ = s;
  if (!reg.KeyExists(FramesKeyPath(RoomName))) return;
  try {
    ::LoadFrameSettings(reg, RoomName, s);
  } catch (...) {
    return;  // a room name that cannot be a key keeps the defaults
  }
  stored_ = s;
  SetStyle(s);
  if (!s.Topic.empty()) {
    RichTopic->clear();
    RichTopic->setHtml(ToQ(s.Topic));
  }
}

void TMainFrame::SaveFrameSettings(TRegistry& reg) {
  TFrameSettings now = Style();
  // The focus leaves a frame often; the file is written only for a change.
  if (stored_ && *stored_ == now) return;
  try {
    if (::SaveFrameSettings(reg, IsSystem ? std::string() : RoomName, now)) stored_ = now;
  } catch (...) {
  }
}

void TMainFrame::SetSwatch(QToolButton* swatch, uint32_t color) {
  int slot = swatch == FontColor1 ? 0 : (swatch == FontColor2 ? 1 : 2);
  colors_[slot] = color;
  QPixmap pm(14, 14);
  pm.fill(WinColor(color));
  swatch->setIcon(QIcon(pm));
}

void TMainFrame::PickColor(QToolButton* swatch) {
  int slot = swatch == FontColor1 ? 0 : (swatch == FontColor2 ? 1 : 2);
  uint32_t color = colors_[slot];
  if (ChooseColor && ChooseColor(color)) SetSwatch(swatch, color);
}

bool TMainFrame::UserTextKey(int key, Qt::KeyboardModifiers modifiers) {
  if (key == Qt::Key_V && (modifiers & ~Qt::KeypadModifier) == Qt::ControlModifier) {
    QString clip = QApplication::clipboard()->text();
    if (clip.contains(QLatin1Char('\n')) || clip.contains(QLatin1Char('\r'))) {
      UserText->setEditText(UserText->currentText() + clip);
      UserText->lineEdit()->deselect();
      UserText->lineEdit()->end(false);
      // Consumed: the line edit would paste the first line a second time.
      return true;
    }
    return false;
  }
  if (IsComeBackKey(key) && OnComeBackKey) OnComeBackKey();
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  std::string text = FromQ(UserText->currentText());
  bool connected = ChatClient && ChatClient->Connected;
  if (connected && !text.empty()) {
    ApplyTextStyle();
    if (OnInput) OnInput(this, text);
    history_.Add(text);
    UserText->blockSignals(true);
    UserText->clear();
    for (const auto& item : history_.Items) UserText->addItem(ToQ(item));
    UserText->setCurrentIndex(UserText->count() - 1);
    UserText->setEditText(QString());
    UserText->blockSignals(false);
  } else if (!connected && IsSystem && OnInput) {
    OnInput(this, text);
  }
  return true;
}

void TMainFrame::UserListMouseMove(const QPoint& pos, const QPoint& globalPos) {
  QListWidgetItem* item = UserList->itemAt(pos);
  if (!item || IsSystem || RoomName.empty()) {
    Hint->hide();
    return;
  }
  int row = UserList->row(item);
  if (row != HintIndex) {
    HintIndex = row;
    try {
      if (ChatClient && row < static_cast<int>(users_.size()))
        Hint->SetMarkup(BuildUserHint(ChatClient->Model.FindUser(users_[row], RoomName)));
    } catch (...) {
      // The previous hint stays.
    }
  }
  Hint->ShowAt(globalPos);
}

void TMainFrame::UserListContextMenu(const QPoint& pos) {
  QListWidgetItem* item = UserList->itemAt(pos);
  if (!item) return;
  UserList->setCurrentItem(item);
  if (OnBeforePopup) OnBeforePopup();
  if (PopupMenu) PopupMenu->popup(UserList->viewport()->mapToGlobal(pos));
}

void TMainFrame::BuddyRoomsContextMenu(const QPoint& pos) {
  QListWidgetItem* item = BuddyRooms->itemAt(pos);
  if (item) BuddyRooms->setCurrentItem(item);
}

bool TMainFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == UserList->viewport()) {
    if (event->type() == QEvent::MouseMove) {
      auto* m = static_cast<QMouseEvent*>(event);
      UserListMouseMove(m->position().toPoint(), m->globalPosition().toPoint());
    } else if (event->type() == QEvent::Leave) {
      Hint->hide();
    }
    return false;
  }
  if ((watched == FontColor1 || watched == FontColor2 || watched == FontColor3) &&
      event->type() == QEvent::MouseButtonPress) {
    PickColor(static_cast<QToolButton*>(watched));
    return true;
  }
  if (watched == UserText && event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    return UserTextKey(k->key(), k->modifiers());
  }
  return QWidget::eventFilter(watched, event);
}
