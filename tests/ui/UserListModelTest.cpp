// The user list's model publishes a turn's changes together. Until it does,
// the rows the views know must still name the users drawn on them, so that
// a click in a busy room acts on the user under the pointer.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>

#include <string>
#include <vector>

#include "protocol/UserListOrder.h"
#include "ui/QtText.h"
#include "ui/UserListModel.h"

namespace {

std::vector<std::string> Shown(const TUserListModel& m) {
  std::vector<std::string> out;
  for (int row = 0; row < m.rowCount(); ++row) out.push_back(FromQ(m.index(row, 0).data().toString()));
  return out;
}

struct TList {
  TList() {
    for (const char* n : {"bob", "ewa", "zoe"}) store.Insert(n);
    model.SetStore(&store);
    view.setModel(&model);
  }
  void Join(const std::string& nick) {
    int row = store.Insert(nick);
    if (row >= 0) model.Inserted(row);
  }
  void Leave(const std::string& nick) {
    int row = store.Remove(nick);
    if (row >= 0) model.Removed(row);
  }
  TUserListStore store;
  TUserListModel model;
  QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
  TUserListView view;
};

}  // namespace

TEST(UserListModel, ShownRowsKeepTheirUsersUntilTheTurnsChangesArePublished) {
  TList l;
  l.Join("adam");   // above everybody
  l.Leave("ewa");
  l.Join("~gosc");  // below everybody
  EXPECT_TRUE(l.model.Pending());
  // Still the three rows of before, each naming the user drawn there.
  EXPECT_EQ(Shown(l.model), (std::vector<std::string>{"bob", "", "zoe"}));
  EXPECT_EQ(l.model.SourceRow(0), 1);
  EXPECT_EQ(l.model.SourceRow(1), -1) << "ewa left";
  EXPECT_EQ(l.model.SourceRow(3), -1) << "not shown yet";

  l.model.Flush();
  EXPECT_FALSE(l.model.Pending());
  EXPECT_EQ(Shown(l.model), l.store.Entries());
  EXPECT_EQ(Shown(l.model), (std::vector<std::string>{"adam", "bob", "zoe", "~gosc"}));
}

TEST(UserListModel, ASelectedUserStaysSelectedThroughSingleRowChanges) {
  TList l;
  l.view.setCurrentRow(2);  // zoe
  for (const char* n : {"ala", "cezary", "ola"}) l.Join(n);
  l.Leave("bob");
  l.model.Flush();
  EXPECT_EQ(l.view.EntryAt(l.view.currentRow()), "zoe");
  EXPECT_EQ(Shown(l.model), (std::vector<std::string>{"ala", "cezary", "ewa", "ola", "zoe"}));
}

TEST(UserListModel, ABurstIsPublishedAsOneResetAndRowsWaitForIt) {
  TList l;
  int resets = 0;
  QObject::connect(&l.model, &QAbstractItemModel::modelReset, [&] { ++resets; });
  for (size_t i = 0; i < TUserListModel::ReplayLimit + 10; ++i) l.Join("u" + std::to_string(1000 + i));
  // Past the limit the queue is dropped: old rows name nobody until the
  // reset, rather than the wrong user.
  EXPECT_EQ(l.model.EntryAt(0), "");
  EXPECT_EQ(l.model.rowCount(), 3);
  EXPECT_EQ(l.view.count(), static_cast<int>(l.store.Size()));  // count publishes first
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(Shown(l.model), l.store.Entries());
}

TEST(UserListModel, ThePlainListAndEmptyingFollowTheSource) {
  std::vector<std::string> buddies = {"Ala", "Bob"};
  TUserListModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  model.SetPlain(&buddies);
  EXPECT_EQ(Shown(model), buddies);
  buddies.erase(buddies.begin());
  model.Removed(0);
  buddies.clear();
  model.Reset();
  EXPECT_EQ(model.EntryAt(0), "") << "a reset is queued: nothing is named";
  model.Flush();
  EXPECT_EQ(model.rowCount(), 0);
}
