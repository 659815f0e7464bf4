#pragma once
// TStatisticsForm: the statistics window ("Zelk Statystyki"), a thin skin
// over TStatisticsLogic. The users list is a model over the logic's list of
// nicks, so 100,000 nicks cost neither 100,000 widgets nor a query per row.
#include <QAbstractListModel>
#include <QPalette>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "statistics/StatisticsLogic.h"

class QGroupBox;
class QLineEdit;
class QListView;
class QListWidget;
class QPushButton;

/// The nicks of the users list, read from the shared list when painted.
class TNickListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;
  void SetNicks(TNickList nicks);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  TNickList nicks_;
};

class TStatisticsForm : public QWidget, public TStatisticsView {
  Q_OBJECT
 public:
  TStatisticsForm(std::shared_ptr<TOwnerLink> owner, TStats* stats, TStatisticsLogic::TResolver resolver = {},
                  QWidget* parent = nullptr);
  ~TStatisticsForm() override;

  /// Every opener ("Statystyki", "Statystyka Osoby ..."): show, then the
  /// user selection step.
  void Open();

  TStatisticsLogic& Logic() { return *logic_; }
  QLineEdit* SearchEdit() const { return search_; }
  QListView* UsersList() const { return users_; }
  TNickListModel* UsersModel() const { return model_; }
  QListWidget* IPsList() const { return ips_; }
  QListWidget* OthersList() const { return others_; }
  QLineEdit* FieldEdit(TStatField f) const { return fields_[f]; }
  QGroupBox* UsersBox() const { return usersBox_; }
  QPushButton* ButtonWhois() const { return whois_; }
  QPushButton* ButtonClose() const { return close_; }

  // TStatisticsView
  void SetUsers(const TNickList& users) override;
  void SetUsersCaption(const std::string& caption) override;
  void SelectUser(int index) override;
  void SetIPs(const std::vector<std::string>& ips, int selected) override;
  void SetOthers(const std::vector<std::string>& nicks, int selected) override;
  void SetField(TStatField field, const std::string& text, TStatFieldState state) override;
  void SetWhoisEnabled(bool enabled) override;
  void SetSearchText(const std::string& text) override;
  void FocusSearch() override;
  void ShowError(const std::string& text) override;

  /// The message box of a failed store query (a seam for tests).
  std::function<void(const QString& text)> ShowMessage;

 protected:
  void hideEvent(QHideEvent* e) override;
  void changeEvent(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PlaceTopRight();

  std::unique_ptr<TStatisticsLogic> logic_;
  QGroupBox* usersBox_;
  QLineEdit* search_;
  QListView* users_;
  TNickListModel* model_;
  QListWidget* ips_;
  QListWidget* others_;
  std::array<QLineEdit*, StatFieldCount> fields_{};
  QPushButton* whois_;
  QPushButton* close_;
  bool placed_ = false;
  /// The search box's colours while it has no focus.
  QPalette searchPalette_;
};
