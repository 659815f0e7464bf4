/*
 * A fixed-size login dialog whose top group holds nick, password and room. Two lower groups,
 * server/code base and SOCKS proxy, sit below it and are shown only while the dialog is expanded.
 * Before each action the button handlers call Forward, which copies every control into
 * logic_.Fields, and then call TLoginLogic, which shows results back through ShowFields,
 * ShowPassword and Focus. Expanding, collapsing and the close after a login are steps computed by
 * panel_ and carried out by Apply, with timer1_ asking for the next step every 10 ms while a step
 * says to animate. While shown, the dialog watches its owner window so it can re-centre when that
 * window moves or resizes.
 */
#include "ui/settings/Zelk_Login.h"
#include "platform/ContainedFailure.h"
#include "platform/ProgramFolder.h"
#include "text/Zelk_Functions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iterator>

#include "protocol/Tavolin.h"
#include "settings/ServiceHosts.h"
#include "text/AnsiCollation.h"
#include "text/TextFunctions.h"
#include "ui/FitText.h"
#include "ui/QtText.h"
#include "ui/VirtualKeys.h"

namespace {


/// An edit that turns what is typed into lower case.
QLineEdit* LowerEdit(QWidget* parent, int maxLength = 32767) {
  // textEdited fires only for user typing, not for setText, so the lambda's own setText does not
  // loop and values filled in by ShowFields keep their case. The cursor is put back because
  // setText moves it to the end.
  auto* e = new QLineEdit(parent);
  e->setMaxLength(maxLength);
  QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& text) {
    QString lower = text.toLower();
    if (lower != text) {
      int pos = e->cursorPosition();
      e->setText(lower);
      e->setCursorPosition(pos);
    }
  });
  return e;
}

}  // namespace

// logic_ gets *this as its view at construction, but the controls only exist once the body has
// run; the stored fields are therefore shown by the explicit ShowFields call at the end.
TLoginForm::TLoginForm(TSettingsOwner& settings, TTavolin& client, QWidget* parent)
    : QDialog(parent), logic_(settings, client, *this) {
  setWindowTitle(QStringLiteral("Zelk Połącz i zaloguj"));
  setModal(true);
  setFixedWidth(353);

  auto* top = new QGroupBox(QStringLiteral("Parametry połączenia do serwera"), this);
  // Heights add up to the expanded size: top 155 (TopHeight), server group 105 at y 155, proxy
  // group 65 at y 260, giving 325 (FullHeight).
  top->setGeometry(0, 0, 353, TopHeight);
  (new QLabel(QStringLiteral("Użytkownik :"), top))->setGeometry(10, 22, 90, 20);
  User = new QComboBox(top);
  User->setEditable(true);
  // With NoInsert, pressing Enter does not add a typed nick to the drop-down; the list comes only
  // from the stored UserList.
  User->setInsertPolicy(QComboBox::NoInsert);
  User->setGeometry(100, 20, 170, 22);
  Del = new QPushButton(QStringLiteral("Usuń"), top);
  Del->setGeometry(276, 20, 66, 22);
  (new QLabel(QStringLiteral("Hasło :"), top))->setGeometry(10, 48, 90, 20);
  Pass = new QLineEdit(top);
  Pass->setEchoMode(QLineEdit::Password);
  // Each typed letter shows as "*", whatever the style's own mask.
  Pass->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
  Pass->setGeometry(100, 46, 170, 22);
  CheckBox1 = new QCheckBox(QStringLiteral("Zapamiętaj hasło (szyfrowane)"), top);
  CheckBox1->setChecked(true);
  CheckBox1->setGeometry(100, 70, 240, 20);
  (new QLabel(QStringLiteral("Nawza pokoju :"), top))->setGeometry(10, 96, 90, 20);
  Room = new QComboBox(top);
  Room->setEditable(true);
  Room->setInsertPolicy(QComboBox::NoInsert);
  Room->setMaxVisibleItems(20);
  // Completing to a favourite would turn a typed "Kraków" into "KRAKÓW":
  // the room is joined as typed.
  Room->setCompleter(nullptr);
  Room->setGeometry(100, 94, 170, 22);
  DelR = new QPushButton(QStringLiteral("Usuń"), top);
  DelR->setGeometry(276, 94, 66, 22);
  Login = new QPushButton(QStringLiteral("Połącz"), top);
  Login->setGeometry(100, 124, 110, 24);
  Login->setDefault(true);
  Zaawansowane = new QPushButton(QStringLiteral("Opcje"), top);
  Zaawansowane->setGeometry(232, 124, 110, 24);

  auto* adv = lower_[0] = new QGroupBox(QStringLiteral("Opcje zaawansowane"), this);
  adv->setGeometry(0, TopHeight, 353, 105);
  (new QLabel(QStringLiteral("Serwer/IP :"), adv))->setGeometry(10, 20, 80, 20);
  Server = LowerEdit(adv);
  Server->setGeometry(90, 18, 140, 22);
  (new QLabel(QStringLiteral("Port :"), adv))->setGeometry(238, 20, 40, 20);
  // Five characters are enough for any port up to 65535.
  Port = LowerEdit(adv, 5);
  Port->setGeometry(278, 18, 64, 22);
  (new QLabel(QStringLiteral("Code Base :"), adv))->setGeometry(10, 46, 80, 20);
  CodeBase = LowerEdit(adv);
  CodeBase->setGeometry(90, 44, 188, 22);
  Values_ = new QPushButton(QStringLiteral("Tv"), adv);
  Values_->setGeometry(282, 44, 28, 22);
  ColorBitBtn1 = new QPushButton(QStringLiteral("7d"), adv);
  ColorBitBtn1->setGeometry(314, 44, 28, 22);
  (new QLabel(QStringLiteral("Link :"), adv))->setGeometry(10, 72, 80, 20);
  Link = LowerEdit(adv);
  Link->setGeometry(90, 70, 252, 22);

  auto* proxy = lower_[1] = new QGroupBox(QStringLiteral("Proxy Socks"), this);
  proxy->setGeometry(0, TopHeight + 105, 353, 65);
  Socks = new QCheckBox(QStringLiteral("Używaj połączenia poprzez serwer pośredniczący Proxy Socks"), proxy);
  Socks->setGeometry(10, 16, 336, 20);
  (new QLabel(QStringLiteral("Socks Host :"), proxy))->setGeometry(10, 40, 70, 20);
  SocksHost = LowerEdit(proxy);
  SocksHost->setGeometry(80, 38, 110, 22);
  (new QLabel(QStringLiteral("Port :"), proxy))->setGeometry(194, 40, 34, 20);
  SocksPort = LowerEdit(proxy, 5);
  SocksPort->setGeometry(228, 38, 48, 22);
  (new QLabel(QStringLiteral("Ver. :"), proxy))->setGeometry(280, 40, 30, 20);
  SocksVer = new QComboBox(proxy);
  SocksVer->addItems({QStringLiteral("v.4"), QStringLiteral("v.5")});
  SocksVer->setGeometry(308, 38, 40, 22);
  ShrinkFontToFit(this);
  // Tab follows the order a user fills the fields in; "Usuń" comes last so
  // that Tab and Enter never forget a nick or a room by accident.
  QWidget* order[] = {Server, Port, User, Pass, CheckBox1, Room, Login, Zaawansowane, CodeBase,
                      Values_, ColorBitBtn1, Link, Socks, SocksHost, SocksPort, SocksVer, Del, DelR};
  // Links each widget to the next: the 18 entries give 17 calls, and the loop stops before the
  // last widget, which has no successor.
  for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
  // A combo box's edit line takes Enter for its completion; the dialog's
  // Enter must start the login at once. The box gets the keys first.
  User->installEventFilter(this);
  Room->installEventFilter(this);

  timer1_ = new QTimer(this);
  // Each 10 ms tick calls Timer1Timer, which feeds the current height to panel_.Tick and applies
  // the step it returns.
  timer1_->setInterval(10);
  connect(timer1_, &QTimer::timeout, this, &TLoginForm::Timer1Timer);
  connect(Login, &QPushButton::clicked, this, &TLoginForm::LoginClick);
  connect(Zaawansowane, &QPushButton::clicked, this, &TLoginForm::ZaawansowaneClick);
  connect(User, &QComboBox::editTextChanged, this, &TLoginForm::UserChange);
  connect(Del, &QPushButton::clicked, this, &TLoginForm::DelClick);
  connect(DelR, &QPushButton::clicked, this, &TLoginForm::Def);
  connect(Values_, &QPushButton::clicked, this, &TLoginForm::ValuesClick);
  connect(ColorBitBtn1, &QPushButton::clicked, this, &TLoginForm::ColorBitBtn1Click);

  // FormCreate: the settings (read by the logic), then the collapsed height.
  ShowFields(logic_.Fields);
  // The dialog starts collapsed: height 155 with both lower groups hidden, whatever the panel's
  // later steps do.
  SetClientHeight(TopHeight);
  ShowLowerPart(false);
}

void TLoginForm::ShowLowerPart(bool show) {
  // Collapsed, the lower part lies outside the dialog: hidden, Tab skips it.
  for (QWidget* group : lower_) group->setVisible(show);
}

// Owner events reach this filter only between showEvent and hideEvent, which install and remove
// it. Key presses on the two combo boxes arrive here before the boxes handle them.
bool TLoginForm::eventFilter(QObject* watched, QEvent* event) {
  // At start the window manager may place the main window only after the
  // dialog came up over its first, provisional place.
  if (watched == owner_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize) && isVisible())
    CentreOnOwner();
  if (event->type() == QEvent::KeyPress && (watched == User || watched == Room)) {
    auto* k = static_cast<QKeyEvent*>(event);
    auto* box = watched == User ? User : Room;
    // The rule decides on the mapped key together with whether the box's popup list is currently
    // visible.
    const bool dropDownOpen = box->view() && box->view()->isVisible();
    if (KeyStartsLogin(VirtualKeyOf(*k), dropDownOpen)) {
      LoginClick();
      // Returning true consumes the key so the combo box never acts on it after the login has
      // started.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TLoginForm::ShowFields(const TLoginSettings& f) {
  // Signals are blocked while the nick list is rebuilt, so clear, addItem and setEditText do not
  // fire editTextChanged, and therefore UserChange and NickChanged, for each step.
  User->blockSignals(true);
  User->clear();
  for (const auto& u : f.UserList) User->addItem(ToQ(u));
  User->setEditText(ToQ(f.User));
  User->blockSignals(false);
  Pass->setText(ToQ(f.Pass));
  FillRoomBox(f.RoomList);
  // An out-of-range stored index is ignored. The edit text is then overwritten with RoomName
  // anyway, so the text shown is always the stored room name.
  if (f.Room >= 0 && f.Room < Room->count()) Room->setCurrentIndex(f.Room);
  Room->setEditText(ToQ(f.RoomName));
  Server->setText(ToQ(f.Server));
  Port->setText(ToQ(f.Port));
  Link->setText(ToQ(f.Link));
  CodeBase->setText(ToQ(f.CodeBase));
  CheckBox1->setChecked(f.RememberPassword);
  SocksHost->setText(ToQ(f.SocksHost));
  SocksPort->setText(ToQ(f.SocksPort));
  // Any stored version other than 1 shows as "v.4".
  SocksVer->setCurrentIndex(f.SocksVer == 1 ? 1 : 0);
  Socks->setChecked(f.Socks);
}

void TLoginForm::ShowPassword(const std::string& password) { Pass->setText(ToQ(password)); }

void TLoginForm::Focus(TLoginField field) {
  // Enumerators not listed here leave the focus where it is.
  switch (field) {
    case TLoginField::Nick:
      User->setFocus();
      break;
    case TLoginField::Room:
      Room->setFocus();
      break;
    case TLoginField::Port:
      Port->setFocus();
      break;
    case TLoginField::SocksPort:
      SocksPort->setFocus();
      break;
  }
}

void TLoginForm::FillRoomBox(const std::vector<std::string>& rooms) {
  Room->clear();
  for (const auto& r : rooms) Room->addItem(ToQ(r));
}

// The dialog is centred before the base show handler runs, and the owner is hooked afterwards so
// later moves of the main window re-centre it. Focus goes to the nick box last.
void TLoginForm::showEvent(QShowEvent* e) {
  panel_.Shown();
  CentreOnOwner();
  owner_ = parentWidget() ? parentWidget()->window() : nullptr;
  if (owner_) owner_->installEventFilter(this);
  QDialog::showEvent(e);
  User->setFocus();
}

void TLoginForm::CentreOnOwner() {
  QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  // With no owner, or an owner not yet visible, the dialog keeps its position.
  if (!owner || !owner->isVisible()) return;
  // Every showing, not only the first: the main window may have moved, and
  // at start it may have been placed only after the dialog was made.
  QRect frame = frameGeometry();
  // Centres frame on frame: for an owner centred at (500, 400) and a 360 x 180 dialog frame, the
  // dialog's top-left goes to (320, 310).
  move(owner->frameGeometry().center() - QPoint(frame.width() / 2, frame.height() / 2));
}

// Detaches from the owner so a hidden dialog no longer reacts to main-window moves.
void TLoginForm::hideEvent(QHideEvent* e) {
  if (owner_) owner_->removeEventFilter(this);
  owner_ = nullptr;
  QDialog::hideEvent(e);
}

void TLoginForm::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    // The timer is stopped first so no animation tick resizes the dialog after it has been
    // rejected.
    timer1_->stop();
    reject();
    return;
  }
  QDialog::keyPressEvent(e);
}

TLoginSettings TLoginForm::Values() const {
  // Starts from the logic's copy, so fields without a control of their own (such as UserList and
  // RoomList) pass through unchanged.
  TLoginSettings s = logic_.Fields;
  s.User = FromQ(User->currentText());
  s.Pass = FromQ(Pass->text());
  s.RoomName = FromQ(Room->currentText());
  // MatchFixedString compares without regard to case: a typed "kraków" finds an upper-case
  // "KRAKÓW" favourite. An unlisted room gives -1.
  s.Room = Room->findText(Room->currentText(), Qt::MatchFixedString);
  s.Server = FromQ(Server->text());
  s.Port = FromQ(Port->text());
  s.Link = FromQ(Link->text());
  s.CodeBase = FromQ(CodeBase->text());
  s.RememberPassword = CheckBox1->isChecked();
  s.SocksHost = FromQ(SocksHost->text());
  s.SocksPort = FromQ(SocksPort->text());
  s.SocksVer = SocksVer->currentIndex() == 1 ? 1 : 0;
  s.Socks = Socks->isChecked();
  return s;
}

void TLoginForm::LoginClick() {
  // The controls are forwarded first so the logic checks what is typed now. A failed login leaves
  // the dialog as it is, with no panel step.
  Forward();
  if (!logic_.Login()) return;
  Apply(panel_.LoginDone(height()));
}

void TLoginForm::ZaawansowaneClick() { Apply(panel_.Toggle(height())); }

void TLoginForm::Apply(const TLoginPanelStep& step) {
  // The lower part becomes visible before the height grows and is hidden only after the height has
  // shrunk, so it is never cut off or shown outside the dialog. Closing comes last, after every
  // other effect of the step.
  if (step.ShowLowerPart) ShowLowerPart(true);
  if (step.Height != height()) SetClientHeight(step.Height);
  // QTimer::start on a running timer restarts its interval; the isActive check keeps the 10 ms
  // rhythm steady across steps.
  if (step.Animate && !timer1_->isActive()) timer1_->start();
  if (!step.Animate) timer1_->stop();
  if (step.HideLowerPart) ShowLowerPart(false);
  if (step.CloseDialog) accept();
}

bool TLoginForm::AnimationRunning() const { return timer1_->isActive(); }

// setFixedHeight pins both the minimum and maximum height, so the user cannot resize the dialog
// between steps.
void TLoginForm::SetClientHeight(int h) { setFixedHeight(h); }

void TLoginForm::Timer1Timer() { Apply(panel_.Tick(height())); }

void TLoginForm::UserChange() { logic_.NickChanged(FromQ(User->currentText())); }

void TLoginForm::DelClick() {
  // Every button action hands the current controls to the logic first, so it acts on the nick or
  // room as typed, not as last stored.
  Forward();
  logic_.ForgetNick();
}

void TLoginForm::Def() {
  Forward();
  logic_.RemoveFavourite();
}

void TLoginForm::ValuesClick() {
  Forward();
  logic_.Preset(TLoginPreset::Tavolin);
}

void TLoginForm::ColorBitBtn1Click() {
  Forward();
  logic_.Preset(TLoginPreset::Partner);
}
