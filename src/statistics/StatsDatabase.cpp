/*
 * Wraps one SQLite connection. Open and Close manage the handle. Execute and Query prepare a
 * statement through a helper that binds text or 64-bit parameters, step it to the end and turn any
 * failure into ESQLiteError, which carries SQLite's message and the statement. Query copies every
 * row into a TSQLiteQuery as optional strings, so the statement is finalized before the caller
 * reads anything. BeginTransaction, Commit and Rollback keep an inTransaction_ flag and check
 * SQLite's autocommit state to tell whether SQLite has already ended the transaction by itself.
 */
#include "statistics/StatsDatabase.h"

#include <sqlite3.h>

#include <memory>

namespace {

// Finalizes the statement when its owning pointer goes away, including on the early returns in
// Prepare.
struct TStatementDeleter {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using TStatement = std::unique_ptr<sqlite3_stmt, TStatementDeleter>;

// Compares byte by byte and folds only a-z, so column names match regardless of case while every
// other byte must be equal.
bool SameAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// what() joins the message, the code and, when given, the statement, for example "message (SQLite
// error 5) in: COMMIT".
ESQLiteError::ESQLiteError(int code, std::string message, std::string statement)
    : std::runtime_error(message + " (SQLite error " + std::to_string(code) + ")" +
                         (statement.empty() ? std::string() : " in: " + statement)),
      code_(code),
      message_(std::move(message)),
      statement_(std::move(statement)) {}

// The first matching column wins, so when two columns share a name the earlier one is used.
int TSQLiteQuery::ColumnIndex(std::string_view column) const {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (SameAscii(columns_[i], column)) return static_cast<int>(i);
  return -1;
}

std::string TSQLiteQuery::FieldByName(std::string_view column) const {
  int i = ColumnIndex(column);
  // NULL, an unknown column and a cursor past the end all give an empty string; IsNull tells these
  // apart from a stored empty text.
  if (i < 0 || Eof()) return {};
  const auto& v = rows_[row_][static_cast<size_t>(i)];
  return v ? *v : std::string();
}

bool TSQLiteQuery::IsNull(std::string_view column) const {
  int i = ColumnIndex(column);
  if (i < 0 || Eof()) return true;
  return !rows_[row_][static_cast<size_t>(i)].has_value();
}

TSQLiteDatabase::~TSQLiteDatabase() { Close(); }

// Any open handle is closed first, which rolls back an open transaction. On failure, any handle
// SQLite allocated is closed before the throw.
void TSQLiteDatabase::Open(const std::string& path, bool create) {
  Close();
  int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    throw ESQLiteError(rc, message, std::string());
  }
  // Turns extended result codes off, so the codes in ESQLiteError are the primary ones.
  sqlite3_extended_result_codes(db, 0);
  db_ = db;
}

void TSQLiteDatabase::Close() {
  if (db_ == nullptr) return;
  // Rollback must run while the handle is still valid.
  Rollback();
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

void TSQLiteDatabase::Fail(int code, std::string_view sql) {
  // Uses the connection's own message when a handle exists, otherwise the generic text for the
  // code.
  std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
  throw ESQLiteError(code, message, std::string(sql));
}

namespace {

// rc receives the failing code and a null return means failure. sql is passed with its length, so
// it need not be null-terminated.
TStatement Prepare(sqlite3* db, std::string_view sql, const TSQLParams& params, int& rc) {
  sqlite3_stmt* raw = nullptr;
  rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  TStatement stmt(raw);
  if (rc != SQLITE_OK) return nullptr;
  if (raw == nullptr) {
    rc = SQLITE_MISUSE;  // an empty statement
    return nullptr;
  }
  for (size_t i = 0; i < params.size(); ++i) {
    int index = static_cast<int>(i + 1);
    // Parameters are numbered from 1. SQLITE_TRANSIENT makes SQLite copy the text, so the
    // parameter may be destroyed after binding.
    if (const auto* text = std::get_if<std::string>(&params[i]))
      rc = sqlite3_bind_text(raw, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
    else
      rc = sqlite3_bind_int64(raw, index, std::get<int64_t>(params[i]));
    if (rc != SQLITE_OK) return nullptr;
  }
  return stmt;
}

}  // namespace

void TSQLiteDatabase::Execute(std::string_view sql, const TSQLParams& params) {
  if (db_ == nullptr) throw ESQLiteError(SQLITE_MISUSE, "database not open", std::string(sql));
  int rc = SQLITE_OK;
  TStatement stmt = Prepare(db_, sql, params, rc);
  if (!stmt) Fail(rc, sql);
  // Any rows the statement returns are stepped over and dropped.
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) Fail(rc, sql);
}

TSQLiteQuery TSQLiteDatabase::Query(std::string_view sql, const TSQLParams& params) {
  if (db_ == nullptr) throw ESQLiteError(SQLITE_MISUSE, "database not open", std::string(sql));
  int rc = SQLITE_OK;
  TStatement stmt = Prepare(db_, sql, params, rc);
  if (!stmt) Fail(rc, sql);
  TSQLiteQuery q;
  // Column names are read once, before stepping; a null name is stored as an empty string.
  int columns = sqlite3_column_count(stmt.get());
  for (int i = 0; i < columns; ++i) {
    const char* name = sqlite3_column_name(stmt.get(), i);
    q.columns_.emplace_back(name ? name : "");
  }
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    auto& row = q.rows_.emplace_back();
    row.reserve(static_cast<size_t>(columns));
    for (int i = 0; i < columns; ++i) {
      // Every non-NULL value is read as text, so numbers come back in text form; a count of 3
      // becomes "3".
      if (sqlite3_column_type(stmt.get(), i) == SQLITE_NULL) {
        row.emplace_back(std::nullopt);
      } else {
        const unsigned char* text = sqlite3_column_text(stmt.get(), i);
        int len = sqlite3_column_bytes(stmt.get(), i);
        row.emplace_back(std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(len)));
      }
    }
  }
  if (rc != SQLITE_DONE) Fail(rc, sql);
  return q;
}

void TSQLiteDatabase::BeginTransaction() {
  if (inTransaction_) throw std::logic_error("Transaction already open");
  Execute("BEGIN TRANSACTION");
  inTransaction_ = true;
}

void TSQLiteDatabase::Commit() {
  // The flag is cleared first so that a failed commit never leaves it set.
  inTransaction_ = false;
  if (db_ != nullptr && sqlite3_get_autocommit(db_)) {
    // SQLite already ended the transaction after a hard error; the error
    // that caused it has gone to the caller.
    return;
  }
  try {
    Execute("COMMIT");
  } catch (...) {
    // A failed COMMIT can leave the transaction open, so it is rolled back before the error is
    // rethrown.
    if (db_ != nullptr && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// Close and the destructor call this, so it is noexcept and ignores any ROLLBACK error.
void TSQLiteDatabase::Rollback() noexcept {
  if (!inTransaction_) return;
  inTransaction_ = false;
  if (db_ != nullptr && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool TSQLiteDatabase::TransactionAlive() const {
  return inTransaction_ && db_ != nullptr && !sqlite3_get_autocommit(db_);
}
