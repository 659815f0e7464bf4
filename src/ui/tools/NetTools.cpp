#include "ui/tools/NetTools.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include "client/MainFormLogic.h"
#include "protocol/Tavolin.h"
#include "statistics/Statystyki.h"
#include "ui/Zelk_MainFrame.h"
#include "ui/statistics/Zelk_Statistics.h"
#include "ui/tools/Zelk_Whois.h"

TNetTools::TNetTools(QWidget* parent, TTavolin& client, TMainFormLogic& logic)
    : QObject(parent), parent_(parent), client_(client), logic_(logic) {
  // A window not made yet shows nothing that a status change could update.
  statusSubscription_ = logic_.Events.UserStatus.Add([this](const TUserStatus& status) {
    if (statistics_) statistics_->Logic().UserStatusChanged(status.Nick);
  });
}

bool TNetTools::StatisticsShown() const { return statistics_ && statistics_->isVisible(); }

TStatisticsForm* TNetTools::Statistics() {
  if (!statistics_) {
    statistics_ = new TStatisticsForm(client_.JobLink(), StatsStoreOf(client_.Stats.get()), {}, parent_);
    statistics_->Logic().CurrentRoomUser = [this] { return SelectedUser ? SelectedUser() : std::string(); };
    statistics_->Logic().OpenWhois = [this](const std::string& ip) { Whois()->WhoisAddress(ip); };
  }
  return statistics_;
}

TWhoisForm* TNetTools::Whois() {
  if (!whois_) {
    // A top-level window of its own, with its own taskbar button: a window
    // with a parent would be the main window's dependant and share its
    // button. It must not keep the program running once the main window
    // has closed; it goes with this object.
    whois_ = new TWhoisForm(client_.JobLink(), {}, nullptr);
    whois_->setAttribute(Qt::WA_QuitOnClose, false);
  }
  return whois_;
}

TNetTools::~TNetTools() {
  logic_.Events.UserStatus.Remove(statusSubscription_);
  delete whois_;
}

void TNetTools::AddMenuItems(QMenu* menu) {
  QAction* stats = menu->addAction(QStringLiteral("Statystyki ..."), this, [this] { OpenStatistics(); });
  stats->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  QAction* whois = menu->addAction(QStringLiteral("Whois && Trace Route..."), this,
                                   [this] { OpenWhoisForSelectedUser(true); });
  whois->setShortcut(QKeySequence(Qt::Key_F2));
}

void TNetTools::AddUserMenuItems(QMenu* popupMenuOp) {
  const auto actions = popupMenuOp->actions();
  QAction* first = actions.isEmpty() ? nullptr : actions.front();
  auto* stats = new QAction(QStringLiteral("Statystyka Osoby ..."), popupMenuOp);
  connect(stats, &QAction::triggered, this, [this] { OpenStatistics(); });
  auto* whois = new QAction(QStringLiteral("Whois && Trace Route ..."), popupMenuOp);
  connect(whois, &QAction::triggered, this, [this] { OpenWhoisForSelectedUser(false); });
  popupMenuOp->insertAction(first, stats);
  popupMenuOp->insertAction(first, whois);
}

void TNetTools::WireFrame(TMainFrame* frame) {
  connect(frame->ButtonWhois, &QToolButton::clicked, this, [this, frame] {
    const std::string nick = frame->SelectedEntry();
    if (!nick.empty()) {
      Whois()->Logic().WhoisAddress(UserIP(nick, frame->RoomName()));
      Whois()->show();
      Whois()->raise();
      return;
    }
    Whois()->show();
    Whois()->raise();
    Whois()->Logic().WhoisClick();
  });
}

void TNetTools::OpenStatistics() {
  Statistics()->Logic().SetStats(StatsStoreOf(client_.Stats.get()));
  Statistics()->Open();
}

void TNetTools::OpenWhoisForSelectedUser(bool checkConnected) {
  if (checkConnected && !client_.Connected) return;
  const std::string nick = SelectedUser ? SelectedUser() : std::string();
  Whois()->show();
  Whois()->raise();
  Whois()->activateWindow();
  // One query: the address of the selected user with the first server, or
  // whatever the window holds.
  if (!nick.empty())
    Whois()->Logic().WhoisAddress(UserIP(nick, ActiveRoom ? ActiveRoom() : std::string()));
  else
    Whois()->Logic().WhoisClick();
}

std::string TNetTools::UserIP(const std::string& nick, const std::string& room) const {
  return client_.Model.FindUser(nick, room).IP;
}
