#include "ui/UserListModel.h"

#include <QTimer>

#include "protocol/UserListOrder.h"
#include "ui/QtText.h"

TUserListModel::TUserListModel(QObject* parent) : QAbstractListModel(parent) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &TUserListModel::Flush);
}

void TUserListModel::SetStore(const TUserListStore* store) { Bind(store, nullptr); }

void TUserListModel::SetPlain(const std::vector<std::string>* list) { Bind(nullptr, list); }

void TUserListModel::Bind(const TUserListStore* store, const std::vector<std::string>* plain) {
  beginResetModel();
  store_ = store;
  plain_ = plain;
  queued_.clear();
  reset_ = false;
  shown_ = SourceSize();
  endResetModel();
}

int TUserListModel::SourceSize() const {
  if (store_) return static_cast<int>(store_->Size());
  if (plain_) return static_cast<int>(plain_->size());
  return 0;
}

int TUserListModel::SourceRow(int row) const {
  if (row < 0 || row >= shown_ || reset_) return -1;
  // While the views are told of the changes one by one, a row is one of
  // the state in between: only the changes not told yet lie before the
  // source.
  for (size_t i = replayed_; i < queued_.size(); ++i) {
    const TChange& c = queued_[i];
    if (c.Insert) {
      if (row >= c.Row) ++row;
    } else if (row == c.Row) {
      return -1;
    } else if (row > c.Row) {
      --row;
    }
  }
  return row < SourceSize() ? row : -1;
}

std::string TUserListModel::EntryAt(int row) const {
  int at = SourceRow(row);
  if (at < 0 || at >= SourceSize()) return {};
  return store_ ? store_->At(static_cast<size_t>(at)) : (*plain_)[static_cast<size_t>(at)];
}

int TUserListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }

QVariant TUserListModel::data(const QModelIndex& index, int role) const {
  // The text is asked for by the System tab's plain list and by accessibility;
  // the room list's delegate paints from the core's line data.
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)) return {};
  const std::string entry = EntryAt(index.row());
  if (role == Qt::AccessibleTextRole && SpokenTextOf && !entry.empty()) return ToQ(SpokenTextOf(entry));
  return ToQ(entry);
}

void TUserListModel::Schedule() {
  if (scheduled_) return;
  scheduled_ = true;
  qint64 since = sinceFlush_.isValid() ? sinceFlush_.elapsed() : MinGapMs;
  timer_.start(since >= MinGapMs ? 0 : static_cast<int>(MinGapMs - since));
}

void TUserListModel::RequestRepaint() { Schedule(); }

void TUserListModel::Inserted(int row) { Queue({true, row}); }

void TUserListModel::Removed(int row) { Queue({false, row}); }

void TUserListModel::Queue(TChange change) {
  if (!reset_) {
    // A burst is published as a reset; the rows in between are not
    // worth keeping (nor walking for every line painted meanwhile).
    if (queued_.size() >= ReplayLimit) {
      reset_ = true;
      queued_.clear();
    } else {
      queued_.push_back(change);
    }
  }
  Schedule();
}

void TUserListModel::Reset() {
  reset_ = true;
  queued_.clear();
  Schedule();
}

void TUserListModel::Flush() {
  if (!scheduled_) return;
  scheduled_ = false;
  timer_.stop();
  sinceFlush_.start();
  publishing_ = true;
  // Replaying single rows keeps the selection on its user; a burst is one
  // reset, after which the frame selects its user again by nick.
  bool reset = reset_;
  if (!reset) {
    // Rows that do not fit the count they were made at would confuse the
    // views: publish the source as it is instead.
    int count = shown_;
    for (const TChange& c : queued_) {
      if (c.Row < 0 || c.Row > count - (c.Insert ? 0 : 1)) reset = true;
      count += c.Insert ? 1 : -1;
    }
    if (count != SourceSize()) reset = true;
  }
  if (reset) {
    beginResetModel();
    queued_.clear();
    reset_ = false;
    shown_ = SourceSize();
    endResetModel();
  } else {
    for (size_t i = 0; i < queued_.size(); ++i) {
      const TChange& c = queued_[i];
      if (c.Insert) {
        beginInsertRows(QModelIndex(), c.Row, c.Row);
        ++shown_;
        replayed_ = i + 1;
        endInsertRows();
      } else {
        beginRemoveRows(QModelIndex(), c.Row, c.Row);
        --shown_;
        replayed_ = i + 1;
        endRemoveRows();
      }
    }
  }
  queued_.clear();
  replayed_ = 0;
  reset_ = false;
  publishing_ = false;
  emit Flushed(reset);
}

TUserListModel* TUserListView::UserModel() const { return qobject_cast<TUserListModel*>(model()); }

int TUserListView::count() const {
  if (TUserListModel* m = UserModel()) m->Flush();
  return model() ? model()->rowCount() : 0;
}

int TUserListView::currentRow() const {
  QModelIndex i = currentIndex();
  return i.isValid() ? i.row() : -1;
}

void TUserListView::setCurrentRow(int row) {
  if (TUserListModel* m = UserModel()) m->Flush();
  if (!model()) return;
  setCurrentIndex(model()->index(row, 0));
}

std::string TUserListView::EntryAt(int row) const {
  TUserListModel* m = UserModel();
  return m ? m->EntryAt(row) : std::string();
}

QRect TUserListView::RowRect(int row) const {
  if (count() <= row || row < 0) return {};
  return visualRect(model()->index(row, 0));
}
