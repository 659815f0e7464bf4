/*
 * Ban list window: adds to the shared layout a four-character minutes box with up and down arrows,
 * and three ban buttons. The arrows step the minutes through StepBanMinutes and report the result
 * to the logic as if it were typed.
 */
#include "ui/tools/Zelk_Bans.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "tools/ListParsing.h"
#include "ui/QtText.h"

TBansForm::TBansForm(QWidget* parent)
    : TListFormBase(QStringLiteral("Zelk Bany"), QStringLiteral("Lista banów"),
                    {QStringLiteral("Adres IP"), QStringLiteral("Pozostały czas bana [min]")}, {40, 160, 200},
                    490, true, parent) {
  // Four characters fit the largest value, 2880.
  Edit->setMaxLength(4);
  Edit->setFixedWidth(48);
  // The box starts with the logic's current text, so the logic and the widget agree before any
  // edit.
  Edit->setText(ToQ(logic_.EditText()));
  Edit->setToolTip(QStringLiteral("Czas bana w minutach (1 - 2880)"));
  // The up/down control beside the box: two small arrows one above the other.
  auto* arrows = new QVBoxLayout;
  arrows->setSpacing(0);
  MinutesUp = new QToolButton(Area);
  MinutesUp->setArrowType(Qt::UpArrow);
  MinutesUp->setFixedSize(16, 11);
  // Holding an arrow repeats clicked, so each repeat steps one minute.
  MinutesUp->setAutoRepeat(true);
  MinutesDown = new QToolButton(Area);
  MinutesDown->setArrowType(Qt::DownArrow);
  MinutesDown->setFixedSize(16, 11);
  MinutesDown->setAutoRepeat(true);
  arrows->addWidget(MinutesUp);
  arrows->addWidget(MinutesDown);
  ActionRow->addLayout(arrows);
  // The stretch sits between the arrows and the buttons added below, pushing those buttons to the
  // right.
  ActionRow->addStretch();
  connect(MinutesUp, &QToolButton::clicked, this, [this] { Step(1); });
  connect(MinutesDown, &QToolButton::clicked, this, [this] { Step(-1); });
  AddButton(TBansLogic::ButtonRemoveBan, QStringLiteral("<<  Remove Ban"));
  AddButton(TBansLogic::ButtonChangeTime, QStringLiteral("Zmień czas bana"));
  AddButton(TBansLogic::ButtonUnban, QStringLiteral("Usuń bana"));
}

void TBansForm::Step(int delta) {
  const std::string next = StepBanMinutes(FromQ(Edit->text()), delta);
  Edit->setText(ToQ(next));
  // setText does not emit textEdited, so the logic has to be told here.
  logic_.EditChanged(next);
}
