#pragma once
// TOpsForm: the room's operators with their kind; one can be removed or a
// nick made an operator of one of three kinds.
#include "ui/tools/ListFormBase.h"

class TOpsForm : public TListFormBase {
  Q_OBJECT
 public:
  explicit TOpsForm(QWidget* parent = nullptr);
  TListWindowLogic& Logic() override { return logic_; }

 private:
  TOpsLogic logic_{*this};
};
