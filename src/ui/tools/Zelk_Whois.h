#pragma once
// TWhoisForm: the whois and trace route window ("Zelk Narzędzia
// szpiegujące"), a thin skin over TWhoisLogic.
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "tools/WhoisLogic.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QMessageBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TWhoisForm : public QWidget, public TWhoisView {
  Q_OBJECT
 public:
  /// owner carries the workers' results to the GUI thread.
  explicit TWhoisForm(std::shared_ptr<TOwnerLink> owner, TWhoisLogic::TWorkers workers = {},
                      QWidget* parent = nullptr);
  ~TWhoisForm() override;

  /// The address field := address, the first server, a whois query; the
  /// window is shown.
  void WhoisAddress(const std::string& address);

  TWhoisLogic& Logic() { return *logic_; }
  QLineEdit* AddressEdit() const { return address_; }
  QLabel* StatusLabel() const { return status_; }
  QComboBox* ServerBox() const { return servers_; }
  QCheckBox* HostNamesBox() const { return hostNames_; }
  QPlainTextEdit* Area() const { return area_; }
  QPushButton* ButtonWhois() const { return whois_; }
  QPushButton* ButtonTrace() const { return trace_; }
  QPushButton* ButtonCancel() const { return cancel_; }
  QPushButton* ButtonClose() const { return close_; }

  /// The message box of a failed query (a seam for tests).
  std::function<void(const QString& text)> ShowMessage;
  /// The box an error is shown in, as wide as its title needs (the caller
  /// owns it).
  QMessageBox* NewErrorBox(const QString& text);
  /// Room left beside a title for the title bar's icon and buttons.
  static constexpr int kTitleBarReserve = 120;

  // TWhoisView
  void SetAddress(const std::string& address) override;
  void SetServerIndex(int index) override;
  void SetStatus(const std::string& text) override;
  void SetAreaLines(const std::vector<std::string>& lines) override;
  void AppendAreaLine(const std::string& line) override;
  void SetButtonsEnabled(bool enabled) override;
  void SetWhoisEnabled(bool enabled) override;
  void ShowError(const std::string& text) override;
  void Beep() override;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  std::unique_ptr<TWhoisLogic> logic_;
  QLineEdit* address_;
  QLabel* status_;
  QComboBox* servers_;
  QCheckBox* hostNames_;
  QPlainTextEdit* area_;
  QPushButton* whois_;
  QPushButton* trace_;
  QPushButton* cancel_;
  QPushButton* close_;
};
