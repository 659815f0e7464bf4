#pragma once
// The Qt face of a user list: a list model over the core's sorted store (or,
// for the System tab, over a plain list of buddies), with no item object per
// user. Changes reach the views in batches, as the chat view's lines do: a
// change after a quiet spell goes out with the next turn of the event loop,
// together with whatever else that turn changes; changes within a frame of
// the last publication wait for the frame to end. A batch is published as
// single-row moves while they are few, as one reset when a burst (a room's
// whole list on joining) makes that cheaper.
#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QListView>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

class TUserListStore;

class TUserListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  explicit TUserListModel(QObject* parent = nullptr);

  /// What a screen reader says for an entry (Qt::AccessibleTextRole), in
  /// Windows-1250; the entry itself when unset.
  std::function<std::string(const std::string& entry)> SpokenTextOf;

  /// Shows a room's store (not owned; it outlives the model).
  void SetStore(const TUserListStore* store);
  /// Shows a plain list (not owned).
  void SetPlain(const std::vector<std::string>* list);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  /// The entry shown at a row: rows are those the views know (published),
  /// mapped through the changes queued since, so a click on a line acts on
  /// the user drawn there even while the room changes under it. Empty out
  /// of range, for a user who has left since, and while a reset is queued.
  std::string EntryAt(int row) const;
  /// The source's row for a shown row; -1 as above.
  int SourceRow(int row) const;
  /// Entries in the source now.
  int SourceSize() const;

  /// The source changed at a row (already made); queued for the next turn.
  void Inserted(int row);
  void Removed(int row);
  /// The source was emptied or replaced.
  void Reset();
  /// The records behind the rows changed: the list is painted again with
  /// the next publication.
  void RequestRepaint();
  /// Publishes what is queued now (the loop does it by itself).
  void Flush();
  /// Queued changes not yet published.
  bool Pending() const { return scheduled_ || publishing_; }
  /// True while the queued changes are being handed to the views.
  bool Publishing() const { return publishing_; }
  /// Rows the views know of (rowCount).
  int ShownRows() const { return shown_; }

  /// More queued changes than this in one turn are published as a reset.
  static constexpr size_t ReplayLimit = 64;
  /// Least time between two publications, ms (the chat view's frame).
  static constexpr int MinGapMs = 80;

 signals:
  /// After the queued changes were published (count label, selection,
  /// repaint).
  void Flushed(bool wasReset);

 private:
  struct TChange {
    bool Insert;
    int Row;
  };
  void Bind(const TUserListStore* store, const std::vector<std::string>* plain);
  void Schedule();
  void Queue(TChange change);

  const TUserListStore* store_ = nullptr;
  const std::vector<std::string>* plain_ = nullptr;
  std::vector<TChange> queued_;
  /// Queued changes the views were told of (while publishing).
  size_t replayed_ = 0;
  bool reset_ = false;
  bool scheduled_ = false;
  bool publishing_ = false;
  QTimer timer_;
  QElapsedTimer sinceFlush_;
  /// Rows the views know of.
  int shown_ = 0;
};

/// The list widget of a room tab: a QListView with the few conveniences of
/// a list widget that the frame and its callers use.
class TUserListView : public QListView {
  Q_OBJECT
 public:
  using QListView::QListView;
  /// Rows and row numbers are those of the source now: both publish what
  /// the model has queued first.
  int count() const;
  void setCurrentRow(int row);
  int currentRow() const;
  /// The entry shown at a row; empty out of range.
  std::string EntryAt(int row) const;
  /// Where a row is drawn (after publishing what is queued).
  QRect RowRect(int row) const;
  TUserListModel* UserModel() const;
};
