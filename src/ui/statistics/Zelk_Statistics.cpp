/*
 * The statistics window: a tool window with a search box, a nick list shown through
 * TNickListModel, six read-only detail fields, lists of the chosen user's IPs and of other nicks
 * for an IP, and Whois and Zamknij buttons. Each user action is passed on as a call to
 * TStatisticsLogic, which answers through this form's view methods (SetUsers, SelectUser, SetIPs,
 * SetOthers, SetField and the rest). The logic gets the form as its view at the end of the
 * constructor and loses it in the destructor. Hiding, activation and the user's focusing of the
 * search box are also reported to the logic.
 */
#include "ui/statistics/Zelk_Statistics.h"

#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/QtText.h"
#include "ui/components/BorderIcons.h"

namespace {

/// Black text, the selected or focused row white on blue, also when the
/// list has no focus.
void PaintListColours(QWidget* list) {
  // Active and Inactive groups are both set, so a selected row stays white on blue after focus
  // leaves the list.
  QPalette p = list->palette();
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(group, QPalette::Text, Qt::black);
    p.setColor(group, QPalette::Highlight, QColor(0, 0, 255));
    p.setColor(group, QPalette::HighlightedText, Qt::white);
  }
  list->setPalette(p);
}

QListWidget* SmallList(QWidget* parent) {
  auto* list = new QListWidget(parent);
  PaintListColours(list);
  return list;
}

// The blocker keeps clear() and setCurrentRow() from emitting signals while the logic refills the
// list. A selected value outside 0..count-1, such as -1, leaves the list with no current row.
void FillList(QListWidget* list, const std::vector<std::string>& items, int selected) {
  QSignalBlocker block(list);
  list->clear();
  for (const auto& item : items) list->addItem(ToQ(item));
  if (selected >= 0 && selected < list->count()) list->setCurrentRow(selected);
}

}  // namespace

// The reset makes attached views query rowCount and data again for the new list.
void TNickListModel::SetNicks(TNickList nicks) {
  beginResetModel();
  nicks_ = std::move(nicks);
  endResetModel();
}

// A null list counts as zero rows, and a valid parent always has none, since the list is flat.
int TNickListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !nicks_) return 0;
  return static_cast<int>(nicks_->size());
}

// Roles other than display, a null list and rows out of range all give an empty QVariant.
QVariant TNickListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !nicks_ || index.row() < 0 ||
      index.row() >= static_cast<int>(nicks_->size()))
    return {};
  return ToQ((*nicks_)[index.row()]);
}

TStatisticsForm::TStatisticsForm(std::shared_ptr<TOwnerLink> owner, TStats* stats,
                                 TStatisticsLogic::TResolver resolver, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      logic_(std::make_unique<TStatisticsLogic>(std::move(owner), stats, std::move(resolver))) {
  setWindowTitle(QStringLiteral("Zelk Statystyki"));
  // The title bar is kept but its buttons are removed, so the window closes through Zamknij or
  // Escape, both of which only hide it.
  RemoveBorderIcons(this);
  setMinimumSize(300, 320);
  resize(560, 440);

  auto* layout = new QVBoxLayout(this);
  auto* description = new QLabel(
      QStringLiteral("Statystyki Zelk przeznaczone są dla operatorów. Za pomocą statystyk zobaczysz kto pod "
                     "jakimi nikami wchodzi, adresy IP oraz czas pobytu w pokoju."),
      this);
  description->setWordWrap(true);
  layout->addWidget(description);

  auto* areas = new QHBoxLayout;
  usersBox_ = new QGroupBox(QStringLiteral("Lista użytkowników"), this);
  auto* usersLayout = new QVBoxLayout(usersBox_);
  auto* searchRow = new QHBoxLayout;
  searchRow->addWidget(new QLabel(QStringLiteral("Szukaj : "), usersBox_));
  search_ = new QLineEdit(usersBox_);
  search_->installEventFilter(this);
  searchRow->addWidget(search_);
  usersLayout->addLayout(searchRow);
  users_ = new QListView(usersBox_);
  model_ = new TNickListModel(users_);
  users_->setModel(model_);
  users_->setUniformItemSizes(true);
  users_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  PaintListColours(users_);
  usersLayout->addWidget(users_);
  areas->addWidget(usersBox_, 1);

  auto* right = new QVBoxLayout;
  auto* details = new QGroupBox(QStringLiteral("Dane osoby"), this);
  auto* form = new QFormLayout(details);
  // Labels are paired with fields by index, so their order must follow the TStatField values
  // 0..StatFieldCount-1.
  const char* labels[StatFieldCount] = {
      "User :", "IP :", "Licznik:", "Ostatnio :", "Suma dla jego IP", "Host :"};
  for (int f = 0; f < StatFieldCount; ++f) {
    fields_[f] = new QLineEdit(details);
    fields_[f]->setReadOnly(true);
    fields_[f]->setAutoFillBackground(true);
    form->addRow(QString::fromLatin1(labels[f]), fields_[f]);
  }
  whois_ = new QPushButton(QStringLiteral("Whois..."), details);
  form->addRow(QString(), whois_);
  right->addWidget(details);
  auto* lists = new QHBoxLayout;
  auto* ipsBox = new QGroupBox(QStringLiteral("IP tego usera"), this);
  (new QVBoxLayout(ipsBox))->addWidget(ips_ = SmallList(ipsBox));
  auto* othersBox = new QGroupBox(QStringLiteral("Inni dla tego IP"), this);
  (new QVBoxLayout(othersBox))->addWidget(others_ = SmallList(othersBox));
  lists->addWidget(ipsBox);
  lists->addWidget(othersBox);
  right->addLayout(lists, 1);
  areas->addLayout(right, 1);
  layout->addLayout(areas, 1);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  close_ = new QPushButton(QStringLiteral("Zamknij"), this);
  bottom->addWidget(close_);
  layout->addLayout(bottom);

  // A click sends only the row number; the logic maps it back to a nick.
  connect(users_, &QListView::clicked, this, [this](const QModelIndex& i) { logic_->UserClicked(i.row()); });
  connect(ips_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { logic_->IPClicked(ips_->row(item)); });
  connect(others_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { logic_->OtherClicked(others_->row(item)); });
  // textEdited fires for the user's edits only, not for setText, so SetSearchText and the
  // upper-casing below do not call SearchChanged again. Typing "ab" gives "AB" with the cursor
  // left at 2.
  connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) {
    // The box takes upper case only, whatever is typed.
    QString upper = text.toUpper();
    if (upper != text) {
      int cursor = search_->cursorPosition();
      search_->setText(upper);
      search_->setCursorPosition(cursor);
    }
    logic_->SearchChanged(FromQ(upper));
  });
  connect(search_, &QLineEdit::returnPressed, this,
          [this] { logic_->SearchEntered(FromQ(search_->text())); });
  connect(whois_, &QPushButton::clicked, this, [this] { logic_->WhoisClick(); });
  connect(close_, &QPushButton::clicked, this, [this] { hide(); });

  // Replaceable so the logic's errors can be caught without a message box.
  ShowMessage = [this](const QString& text) { QMessageBox::warning(this, windowTitle(), text); };
  // The view is handed over before the fields are cleared, but clearing them does not go through
  // the logic.
  logic_->SetView(this);
  for (int f = 0; f < StatFieldCount; ++f) SetField(TStatField(f), {}, TStatFieldState::Empty);
  whois_->setEnabled(false);
}

TStatisticsForm::~TStatisticsForm() { logic_->SetView(nullptr); }

// On the first Open the window is sized and placed before it is shown; placed_ is then reset so
// the call after show() places it again with the real frame size. Later calls find placed_ set and
// keep wherever the user moved it.
void TStatisticsForm::Open() {
  if (!placed_) {
    // The layout decides the final size; the frame is known once shown.
    resize(size().expandedTo(minimumSizeHint()));
    PlaceTopRight();
    placed_ = false;
  }
  show();
  PlaceTopRight();
  raise();
  activateWindow();
  logic_->Open();
}

// The frame's right edge ends 5 pixels inside the available area and its top sits 5 below it. With
// area right 1919 and frame width 560, x = 1919 - 5 - 560 + 1 = 1355, so the frame ends at 1914.
void TStatisticsForm::PlaceTopRight() {
  if (placed_) return;
  placed_ = true;
  QScreen* screen = this->screen();
  if (!screen) return;
  QRect area = screen->availableGeometry();
  QRect frame = frameGeometry();
  move(area.right() - 5 - frame.width() + 1, area.top() + 5);
}

void TStatisticsForm::SetUsers(const TNickList& users) { model_->SetNicks(users); }

void TStatisticsForm::SetUsersCaption(const std::string& caption) { usersBox_->setTitle(ToQ(caption)); }

// Selection signals are blocked so choosing a row on the logic's behalf is not seen as a user
// change. A negative index clears both the selection and the current index.
void TStatisticsForm::SelectUser(int index) {
  QSignalBlocker block(users_->selectionModel());
  if (index < 0) {
    users_->clearSelection();
    users_->setCurrentIndex(QModelIndex());
    return;
  }
  QModelIndex i = model_->index(index);
  users_->setCurrentIndex(i);
  users_->scrollTo(i);
}

void TStatisticsForm::SetIPs(const std::vector<std::string>& ips, int selected) {
  FillList(ips_, ips, selected);
}

void TStatisticsForm::SetOthers(const std::vector<std::string>& nicks, int selected) {
  FillList(others_, nicks, selected);
}

// The palette is copied from the form, so colours set for an earlier state do not carry over.
// Empty takes the window colour so the field looks blank; Value is yellow, Looking yellow-green,
// Failed red with white text.
void TStatisticsForm::SetField(TStatField field, const std::string& text, TStatFieldState state) {
  QLineEdit* edit = fields_[field];
  edit->setText(ToQ(text));
  edit->setCursorPosition(0);
  QPalette p = palette();
  switch (state) {
    case TStatFieldState::Empty:
      p.setColor(QPalette::Base, palette().color(QPalette::Window));
      break;
    case TStatFieldState::Value:
      p.setColor(QPalette::Base, QColor(255, 255, 0));
      p.setColor(QPalette::Text, Qt::black);
      break;
    case TStatFieldState::Looking:
      p.setColor(QPalette::Base, QColor(190, 220, 0));
      p.setColor(QPalette::Text, Qt::black);
      break;
    case TStatFieldState::Failed:
      p.setColor(QPalette::Base, QColor(255, 0, 0));
      p.setColor(QPalette::Text, Qt::white);
      break;
  }
  edit->setPalette(p);
}

void TStatisticsForm::SetWhoisEnabled(bool enabled) { whois_->setEnabled(enabled); }

void TStatisticsForm::SetSearchText(const std::string& text) { search_->setText(ToQ(text)); }

void TStatisticsForm::FocusSearch() { search_->setFocus(Qt::OtherFocusReason); }

// Does nothing when ShowMessage has been cleared.
void TStatisticsForm::ShowError(const std::string& text) {
  if (ShowMessage) ShowMessage(ToQ(text));
}

// The logic is told after every hide, whether by Zamknij, Escape or a direct hide().
void TStatisticsForm::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  logic_->Hidden();
}

// Only a change that leaves the window active and visible counts, so losing activation is not
// reported.
void TStatisticsForm::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow() && isVisible()) logic_->Activated();
}

void TStatisticsForm::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    hide();
    return;
  }
  QWidget::keyPressEvent(e);
}

// The search box turns yellow while focused; its palette is saved on FocusIn and put back on
// FocusOut. The event is always passed on, never consumed here.
bool TStatisticsForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == search_) {
    if (event->type() == QEvent::FocusIn) {
      searchPalette_ = search_->palette();
      QPalette p = searchPalette_;
      p.setColor(QPalette::Base, QColor(255, 255, 0));
      search_->setPalette(p);
      // Only a move of the user's into the box clears the details; the
      // window's own activation or the opener's focusing must not undo the
      // selection step that follows them.
      auto reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
        logic_->SearchFocused(FromQ(search_->text()));
    } else if (event->type() == QEvent::FocusOut) {
      search_->setPalette(searchPalette_);
    }
  }
  return QWidget::eventFilter(watched, event);
}
