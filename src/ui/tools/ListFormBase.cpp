/*
 * Builds the dialog shared by the list windows and relays between its widgets and the window's
 * logic. Selections, typing and button clicks go to Logic(). The logic sends back rows, edit text,
 * button states and closing through the TListWindowView methods. ShowList stores the list text and
 * room before exec, and showEvent then calls Logic().Shown(), so each showing is rebuilt from that
 * text. Buttons are kept under the logic's ids, so the logic can enable one by number.
 */
#include "ui/tools/ListFormBase.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/QtText.h"
#include "ui/components/BorderIcons.h"

TListFormBase::TListFormBase(const QString& caption, const QString& area, const QStringList& columns,
                             const std::vector<int>& widths, int windowWidth, bool toolWindow,
                             QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(caption);
  setModal(true);
  // A tool window has no minimise or maximise button; the close button
  // stays beside "Zamknij".
  if (toolWindow) {
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    RemoveBorderIcons(this);
  }
  // The width is locked; the height starts at 380 and can still change.
  setFixedWidth(windowWidth);
  resize(windowWidth, 380);

  Area = new QGroupBox(area, this);
  AreaLayout = new QVBoxLayout(Area);
  List = new QTreeWidget(Area);
  List->setRootIsDecorated(false);
  List->setUniformRowHeights(true);
  List->setSelectionMode(QAbstractItemView::SingleSelection);
  List->setSelectionBehavior(QAbstractItemView::SelectRows);
  List->setAllColumnsShowFocus(true);
  // "L.p." is always column 0, so widths[0] sizes it and columns[0] becomes column 1.
  QStringList headers{QStringLiteral("L.p.")};
  headers += columns;
  List->setHeaderLabels(headers);
  List->header()->setSectionsClickable(false);
  List->header()->setStretchLastSection(true);
  // Extra widths beyond the column count are ignored, and missing ones leave those columns at
  // their default width; for example, {40, 160, 200} with two captions sizes all three columns.
  for (size_t i = 0; i < widths.size() && i < static_cast<size_t>(headers.size()); ++i)
    List->setColumnWidth(static_cast<int>(i), widths[i]);
  AreaLayout->addWidget(List, 1);

  ActionRow = new QHBoxLayout;
  Edit = new QLineEdit(Area);
  ActionRow->addWidget(Edit, 1);
  AreaLayout->addLayout(ActionRow);

  ButtonClose = new QPushButton(QStringLiteral("Zamknij"), this);
  // Action buttons are made non-auto-default in AddButton, so focusing one does not take Enter
  // away from "Zamknij".
  ButtonClose->setDefault(true);
  ButtonClose->setAutoDefault(true);
  // Closing this way makes exec, and so ShowList, return QDialog::Rejected.
  connect(ButtonClose, &QPushButton::clicked, this, &QDialog::reject);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(ButtonClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Area, 1);
  layout->addLayout(bottom);

  // A cleared selection reaches the logic as row -1, otherwise as the top-level index of the first
  // picked row.
  connect(List, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (filling_) return;
    const QList<QTreeWidgetItem*> picked = List->selectedItems();
    Logic().RowSelected(picked.isEmpty() ? -1 : List->indexOfTopLevelItem(picked.first()));
  });
  // textEdited fires only on typing, not on setText, so SetEditText does not echo back into
  // EditChanged.
  connect(Edit, &QLineEdit::textEdited, this,
          [this](const QString& text) { Logic().EditChanged(FromQ(text)); });
}

QPushButton* TListFormBase::AddButton(int id, const QString& caption) {
  auto* b = new QPushButton(caption, Area);
  b->setAutoDefault(false);
  buttons_[id] = b;
  ActionRow->addWidget(b);
  // The lambda keeps the id, so the logic gets its own enum value rather than the widget.
  connect(b, &QPushButton::clicked, this, [this, id] { Logic().ButtonClicked(id); });
  return b;
}

QPushButton* TListFormBase::Button(int id) const {
  auto it = buttons_.find(id);
  // An id never added gives null, which SetButtonEnabled skips.
  return it == buttons_.end() ? nullptr : it->second;
}

int TListFormBase::ShowList(const std::string& listText, const std::string& room) {
  Logic().SetListText(listText);
  Logic().SetRoom(room);
  // The text and room must be set before exec, because showing calls Logic().Shown(), which reads
  // them.
  return exec();
}

void TListFormBase::showEvent(QShowEvent* e) {
  // Every showing starts again from the last list text.
  Logic().Shown();
  // The dialog is centred on the primary screen's free area; with no screen it keeps its position.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect desk = screen->availableGeometry();
    move(desk.center() - QPoint(width() / 2, height() / 2));
  }
  QDialog::showEvent(e);
}

void TListFormBase::ShowRows(const std::vector<TListRowCells>& rows, int selected) {
  // clear() and setCurrentItem both emit itemSelectionChanged; the flag keeps those from reaching
  // the logic as user choices.
  filling_ = true;
  List->clear();
  QList<QTreeWidgetItem*> items;
  for (const TListRowCells& row : rows) {
    QStringList cells;
    for (const std::string& cell : row) cells << ToQ(cell);
    items << new QTreeWidgetItem(cells);
  }
  List->addTopLevelItems(items);
  // A selected value of -1 or one past the rows leaves nothing selected.
  if (selected >= 0 && selected < items.size()) {
    List->setCurrentItem(items[selected]);
    items[selected]->setSelected(true);
  }
  filling_ = false;
}

void TListFormBase::SetEditText(const std::string& text) { Edit->setText(ToQ(text)); }

void TListFormBase::SetButtonEnabled(int button, bool enabled) {
  if (QPushButton* b = Button(button)) b->setEnabled(enabled);
}

void TListFormBase::CloseWindow() { reject(); }

std::vector<std::vector<std::string>> TreeRowTexts(const QTreeWidget* list) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    std::vector<std::string> row;
    // Each row holds every column, "L.p." included.
    for (int c = 0; c < list->columnCount(); ++c) row.push_back(FromQ(list->topLevelItem(i)->text(c)));
    rows.push_back(row);
  }
  return rows;
}
