/*
 * Builds the ignored-users window on the shared list form base, with one name column and two
 * buttons whose ids come from TIgnoredLogic.
 */
#include "ui/tools/Zelk_Ignored.h"

#include <QLineEdit>

TIgnoredForm::TIgnoredForm(QWidget* parent)
    : TListFormBase(QStringLiteral("Zelk Osoby ignorowane"), QStringLiteral("Osoby ignorowane"),
                    {QStringLiteral("Nazwa osoby")}, {40, 260}, 375, false, parent) {
  AddButton(TIgnoredLogic::ButtonRemove, QStringLiteral("<<   Usuń z listy"));
  AddButton(TIgnoredLogic::ButtonIgnore, QStringLiteral("Ignoruj"));
}
