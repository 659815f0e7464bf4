#pragma once
// A thin layer over the SQLite 3 C API with the five services the statistics
// store needs: open a database file, execute one statement, run a query into
// memory, begin a transaction, commit. Every value reaches the database as a
// bound parameter.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;

/// A failed statement: SQLite's error code and message and the statement.
class ESQLiteError : public std::runtime_error {
 public:
  ESQLiteError(int code, std::string message, std::string statement);
  int Code() const { return code_; }
  const std::string& Message() const { return message_; }
  const std::string& Statement() const { return statement_; }

 private:
  int code_;
  std::string message_;
  std::string statement_;
};

/// A parameter value: text (bytes stored unchanged) or a 64-bit number.
using TSQLParam = std::variant<std::string, int64_t>;
using TSQLParams = std::vector<TSQLParam>;

/// All rows of a query, held in memory, with a cursor.
class TSQLiteQuery {
 public:
  void First() { row_ = 0; }
  void Next() {
    if (row_ < rows_.size()) ++row_;
  }
  bool Eof() const { return row_ >= rows_.size(); }
  size_t RowCount() const { return rows_.size(); }
  /// Field of the current row by column name (case ignored, ASCII) as text;
  /// empty for NULL, an unknown column or past the last row.
  std::string FieldByName(std::string_view column) const;
  /// True when the field is NULL (or missing).
  bool IsNull(std::string_view column) const;

 private:
  friend class TSQLiteDatabase;
  int ColumnIndex(std::string_view column) const;
  std::vector<std::string> columns_;
  std::vector<std::vector<std::optional<std::string>>> rows_;
  size_t row_ = 0;
};

/// One connection.
class TSQLiteDatabase {
 public:
  TSQLiteDatabase() = default;
  ~TSQLiteDatabase();
  TSQLiteDatabase(const TSQLiteDatabase&) = delete;
  TSQLiteDatabase& operator=(const TSQLiteDatabase&) = delete;

  /// Opens the file; creates it only when create is true. Throws
  /// ESQLiteError (statement empty) on failure.
  void Open(const std::string& path, bool create);
  void Close();
  bool IsOpen() const { return db_ != nullptr; }

  /// Runs one statement to completion.
  void Execute(std::string_view sql, const TSQLParams& params = {});
  /// Runs a query and loads all its rows.
  TSQLiteQuery Query(std::string_view sql, const TSQLParams& params = {});
  /// "BEGIN TRANSACTION"; throws std::logic_error("Transaction already open")
  /// while one is open.
  void BeginTransaction();
  /// "COMMIT". When the commit fails the transaction is rolled back, so the
  /// connection never stays inside a transaction, and the error is thrown.
  void Commit();
  /// "ROLLBACK" when a transaction is open; never throws.
  void Rollback() noexcept;
  bool InTransaction() const { return inTransaction_; }
  /// False once SQLite has rolled the open transaction back by itself (after
  /// a disk-full or I/O error, for instance).
  bool TransactionAlive() const;

  sqlite3* Handle() const { return db_; }

 private:
  [[noreturn]] void Fail(int code, std::string_view sql);
  sqlite3* db_ = nullptr;
  bool inTransaction_ = false;
};
