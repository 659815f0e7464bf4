#include "ui/Zelk_MainFrame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QVBoxLayout>

#include "protocol/UserListOrder.h"
#include "text/TavolinFunctions.h"
#include "ui/QtText.h"
#include "ui/Zelk_BrowserView.h"

TMainFrame::TMainFrame(QWidget* parent) : QWidget(parent) {
  panelTopic_ = new QWidget(this);
  RichTopic = new QLabel(panelTopic_);
  RichTopic->setTextFormat(Qt::RichText);
  QFont bold = RichTopic->font();
  bold.setBold(true);
  RichTopic->setFont(bold);
  RichTopic->setText(QStringLiteral("Witaj w Zelk - kliencie czatu Tavolin"));
  auto* topicLayout = new QHBoxLayout(panelTopic_);
  topicLayout->setContentsMargins(4, 2, 4, 2);
  topicLayout->addWidget(RichTopic, 1);

  PanelRoomName = new QLabel(QStringLiteral("Komunikaty systemowe"), this);
  PanelRoomName->setStyleSheet(QStringLiteral("background:#808080; color:white; font-size:10px; padding:1px 4px;"));
  WebBrowser = new TBrowserView(this);
  auto* left = new QWidget(this);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->setSpacing(0);
  leftLayout->addWidget(PanelRoomName);
  leftLayout->addWidget(WebBrowser, 1);

  auto* right = new QWidget(this);
  right->setMinimumWidth(240);
  right->setMaximumWidth(420);
  PanelUserCount = new QLabel(right);
  UserList = new QListWidget(right);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->addWidget(PanelUserCount);
  rightLayout->addWidget(UserList, 1);

  auto* middle = new QSplitter(Qt::Horizontal, this);
  middle->addWidget(left);
  middle->addWidget(right);
  middle->setStretchFactor(0, 1);
  middle->setSizes({500, 240});

  UserText = new QLineEdit(this);
  UserText->setMaxLength(500);
  QFont inputFont = UserText->font();
  inputFont.setBold(true);
  UserText->setFont(inputFont);
  UserText->setToolTip(QStringLiteral("Tutaj wpisz Twój tekst do wysłania. <ENTER> wysyła."));
  connect(UserText, &QLineEdit::returnPressed, this, [this] {
    if (OnInput) OnInput(this, FromQ(UserText->text()));
  });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(panelTopic_);
  layout->addWidget(middle, 1);
  layout->addWidget(UserText);
  UpdateCountLabel();
}

void TMainFrame::SetupSystem() {
  IsSystem = true;
  RoomName.clear();
  panelTopic_->hide();
  UpdateCountLabel();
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
  return true;
}

void TMainFrame::ClearUsers() {
  users_.clear();
  UserList->clear();
}

void TMainFrame::SetBuddies(const std::vector<std::string>& nicks) {
  ClearUsers();
  for (const auto& n : nicks) {
    users_.push_back(n);
    UserList->addItem(ToQ(n));
  }
  UpdateCountLabel();
}

void TMainFrame::UpdateCountLabel() {
  std::string n = std::to_string(users_.size());
  PanelUserCount->setText(IsSystem ? QStringLiteral("Lista obecnych przyjaciół : ") + ToQ(n)
                                   : QStringLiteral("Lista użytkowników : ") + ToQ(n));
}

void TMainFrame::SetTopic(const std::string& html) {
  TopicText = html;
  RichTopic->setText(ToQ(html));
}

void TMainFrame::SetRoomCaption(const std::string& text) { PanelRoomName->setText(ToQ(text)); }
