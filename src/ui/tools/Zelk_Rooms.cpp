/*
 * Builds the room chooser as a fixed-width tool window kept on top of other windows, with a
 * category box, a four-column room list, a name field with a go button, and a close button. Each
 * user action is passed to TRoomsLogic as an index, a column or a text. The logic answers through
 * the TRoomsView methods, which clear and refill the widgets completely. showEvent tells the logic
 * once the window is shown, and RowTexts reads the list back as strings.
 */
#include "ui/tools/Zelk_Rooms.h"

#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/QtText.h"
#include "ui/components/BorderIcons.h"
#include "ui/tools/ListFormBase.h"

TRoomsForm::TRoomsForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Zelk Wybór pokoju z listy"));
  // As a tool window without minimise and maximise buttons (see TListFormBase).
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowStaysOnTopHint);
  RemoveBorderIcons(this);
  setFixedWidth(FixedWidth);
  resize(FixedWidth, 440);

  auto* group = new QGroupBox(QStringLiteral("Wbierz pokój"), this);
  auto* groupLayout = new QVBoxLayout(group);
  auto* categoryRow = new QHBoxLayout;
  categoryRow->addWidget(new QLabel(QStringLiteral("Wybierz w kategorii :"), group));
  Category = new QComboBox(group);
  Category->setMaxVisibleItems(30);
  categoryRow->addWidget(Category, 1);
  groupLayout->addLayout(categoryRow);

  List = new QTreeWidget(group);
  List->setRootIsDecorated(false);
  List->setUniformRowHeights(true);
  List->setSelectionMode(QAbstractItemView::SingleSelection);
  List->setAllColumnsShowFocus(true);
  List->setHeaderLabels({QStringLiteral("L.p."), QStringLiteral("Nazwa pokoju"), QStringLiteral("Osób"),
                         QStringLiteral("Opis pokoju")});
  List->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
  List->setColumnWidth(0, 40);
  List->setColumnWidth(1, 170);
  List->setColumnWidth(2, 50);
  List->header()->setStretchLastSection(true);
  // The logic sorts once per click; the list itself never re-sorts.
  List->setSortingEnabled(false);
  List->header()->setSectionsClickable(true);
  groupLayout->addWidget(List, 1);

  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(new QLabel(QStringLiteral("Wpisz nazwę: "), group));
  RoomName = new QLineEdit(group);
  nameRow->addWidget(RoomName, 1);
  ButtonGo = new QPushButton(QStringLiteral("Przejdź"), group);
  // Not auto-default, so Enter in the name field is not also taken as a click on a default button;
  // returnPressed already calls GoClicked.
  ButtonGo->setAutoDefault(false);
  nameRow->addWidget(ButtonGo);
  groupLayout->addLayout(nameRow);

  ButtonClose = new QPushButton(QStringLiteral("Zamknij"), this);
  ButtonClose->setAutoDefault(false);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(ButtonClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group, 1);
  layout->addLayout(bottom);

  // activated fires only when the user makes a choice, not on the setCurrentIndex in
  // ShowCategories, so refilling the box does not loop back into the logic.
  connect(Category, &QComboBox::activated, this, [this](int index) { logic_.CategoryChosen(index); });
  connect(List->header(), &QHeaderView::sectionClicked, this, [this](int column) { logic_.SortBy(column); });
  // Rows are passed by their position in the list, which matches the order ShowRows received them
  // in, because the list never sorts itself.
  connect(List, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { logic_.RowClicked(List->indexOfTopLevelItem(item)); });
  connect(List, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item) { logic_.RowDoubleClicked(List->indexOfTopLevelItem(item)); });
  connect(RoomName, &QLineEdit::textChanged, this,
          [this](const QString& text) { logic_.NameChanged(FromQ(text)); });
  connect(ButtonGo, &QPushButton::clicked, this, [this] { logic_.GoClicked(); });
  connect(RoomName, &QLineEdit::returnPressed, this, [this] { logic_.GoClicked(); });
  connect(ButtonClose, &QPushButton::clicked, this, &QDialog::reject);

  // Placed once, at one eighth of the screen height from the top.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect desk = screen->geometry();
    // Centres the window horizontally on the primary screen; for example, a 1920x1080 screen at
    // 0,0 gives x = (1920 - 595) / 2 = 662 and y = 1080 / 8 = 135.
    move(desk.x() + (desk.width() - FixedWidth) / 2, desk.y() + desk.height() / 8);
  }
}

void TRoomsForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // The base handler runs first, so the window is already shown when the logic reacts.
  logic_.Shown();
}

void TRoomsForm::ShowCategories(const std::vector<std::string>& categories, int selected) {
  Category->clear();
  for (const std::string& c : categories) Category->addItem(ToQ(c));
  Category->setCurrentIndex(selected);
}

void TRoomsForm::ShowRows(const std::vector<TRoomRow>& rows) {
  // Each call replaces every row; the items are built into a list first and added in a single
  // call.
  List->clear();
  QList<QTreeWidgetItem*> items;
  for (const TRoomRow& row : rows) {
    auto* item = new QTreeWidgetItem(QStringList{QString::number(row.Number), ToQ(row.Line.Name),
                                                 ToQ(row.Line.Users), ToQ(row.Line.Description)});
    // The users column is right-aligned, to match its header.
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    items << item;
  }
  List->addTopLevelItems(items);
}

void TRoomsForm::SetNameText(const std::string& text) { RoomName->setText(ToQ(text)); }

void TRoomsForm::FocusClose() { ButtonClose->setFocus(); }

void TRoomsForm::CloseWindow() { reject(); }

std::vector<std::vector<std::string>> TRoomsForm::RowTexts() const { return TreeRowTexts(List); }
