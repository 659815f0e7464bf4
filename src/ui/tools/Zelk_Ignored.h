#pragma once
// TIgnoredForm: the users the own account ignores; one can be let back or
// another ignored.
#include "ui/tools/ListFormBase.h"

class TIgnoredForm : public TListFormBase {
  Q_OBJECT
 public:
  explicit TIgnoredForm(QWidget* parent = nullptr);
  TListWindowLogic& Logic() override { return logic_; }

 private:
  TIgnoredLogic logic_{*this};
};
