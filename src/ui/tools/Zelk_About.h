#pragma once
// TAboutForm: the product, its version and where the project lives.
#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QPushButton;

class TAboutForm : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutForm(QWidget* parent = nullptr);

  /// Opens an address (the desktop's browser or mail program by default).
  std::function<void(const std::string& url)> OpenUrl;

  QLabel* WebLink = nullptr;
  QLabel* MailLink = nullptr;
  QPushButton* ButtonOK = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;
};
