#pragma once
// TDialogForm: the yes/no confirmation window. Ask returns 6 for "Tak" and 7
// for "Nie", Escape or closing.
#include <QDialog>

#include <string>

class QLabel;
class QPushButton;
class THueStripWidget;

class TDialogForm : public QDialog {
  Q_OBJECT
 public:
  static constexpr int ResultYes = 6;
  static constexpr int ResultNo = 7;

  explicit TDialogForm(QWidget* parent = nullptr);

  /// Shows the question (Windows-1250, CR LF breaks lines) modally.
  int Ask(const std::string& question);

  /// The question shown.
  void SetText(const std::string& text);
  std::string Text() const;

  QPushButton* ButtonYes() const { return yes_; }
  QPushButton* ButtonNo() const { return no_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QLabel* label_;
  THueStripWidget* strip_;
  QPushButton* yes_;
  QPushButton* no_;
};
