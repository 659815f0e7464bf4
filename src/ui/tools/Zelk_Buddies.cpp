/*
 * Builds the buddy list window on the shared list form base, then moves the join and private-talk
 * buttons off the action row onto a row of their own beside the room box. ShowRooms refills that
 * box while a flag is raised, so the index changes caused by clearing and refilling it are not
 * passed to the logic as a user's choice of room.
 */
#include "ui/tools/Zelk_Buddies.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/QtText.h"

TBuddiesForm::TBuddiesForm(QWidget* parent)
    : TListFormBase(QStringLiteral("Zelk Lista przyjaciół"), QStringLiteral("Lista przyjaciół"),
                    {QStringLiteral("Nazwa użytkowanika"), QStringLiteral("Nazwa pokoju")}, {40, 180, 200},
                    490, false, parent) {
  AddButton(TBuddiesLogic::ButtonAdd, QStringLiteral("Dodaj osobę"));
  AddButton(TBuddiesLogic::ButtonRemove, QStringLiteral("Usuń z listy"));
  auto* roomRow = new QHBoxLayout;
  RoomBox = new QComboBox(Area);
  RoomBox->setMinimumWidth(180);
  roomRow->addWidget(RoomBox, 1);
  auto* join = AddButton(TBuddiesLogic::ButtonJoin, QStringLiteral("Przejdź do pokoju"));
  auto* priv = AddButton(TBuddiesLogic::ButtonPrivate, QStringLiteral("Rozmowa pryw..."));
  // The room buttons sit beside the room box, on a row of their own.
  ActionRow->removeWidget(join);
  ActionRow->removeWidget(priv);
  roomRow->addWidget(join);
  roomRow->addWidget(priv);
  AreaLayout->addLayout(roomRow);
  connect(RoomBox, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!fillingRooms_) logic_.RoomChosen(index);
  });
}

void TBuddiesForm::ShowRooms(const std::vector<std::string>& rooms, int selected) {
  // The flag is set before clear, because clear and setCurrentIndex both emit currentIndexChanged,
  // and the constructor's handler drops those signals while the flag is true.
  fillingRooms_ = true;
  RoomBox->clear();
  for (const std::string& room : rooms) RoomBox->addItem(ToQ(room));
  RoomBox->setCurrentIndex(selected);
  fillingRooms_ = false;
}
