/*
 * Builds the operator list window on the shared list form base, with operator and type columns and
 * four buttons keyed by TOpsLogic ids: remove, plus the three operator kinds.
 */
#include "ui/tools/Zelk_Ops.h"

TOpsForm::TOpsForm(QWidget* parent)
    : TListFormBase(QStringLiteral("Zelk Operatorzy"), QStringLiteral("Lista operatorów"),
                    {QStringLiteral("Operator"), QStringLiteral("Typ")}, {40, 220, 160}, 490, true, parent) {
  AddButton(TOpsLogic::ButtonRemove, QStringLiteral("<<      Usuń"));
  AddButton(TOpsLogic::ButtonHalfOp, QStringLiteral("Half-Op"));
  AddButton(TOpsLogic::ButtonFullOp, QStringLiteral("Full-Op"));
  AddButton(TOpsLogic::ButtonTmpHalfOp, QStringLiteral("Tmp-Half-Op"));
}
