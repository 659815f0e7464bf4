#pragma once
// TBansForm: the room's ban list with the minutes each ban has left; a ban
// can be shortened, lengthened or lifted.
#include "ui/tools/ListFormBase.h"

class QToolButton;

class TBansForm : public TListFormBase {
  Q_OBJECT
 public:
  explicit TBansForm(QWidget* parent = nullptr);
  TListWindowLogic& Logic() override { return logic_; }
  TBansLogic& BansLogic() { return logic_; }

  QToolButton* MinutesUp = nullptr;
  QToolButton* MinutesDown = nullptr;

 private:
  void Step(int delta);
  TBansLogic logic_{*this};
};
