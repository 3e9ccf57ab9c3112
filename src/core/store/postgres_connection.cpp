// The PostgreSQL backend: a store several machines share. Rows are appended with COPY (the
// server's bulk path); a lost connection is made again before the next transaction, so a
// recorder outlives a restarted server.
#include <libpq-fe.h>

#include <cstdlib>
#include <string>

#include "core/store/sql_connection.h"

namespace tessaly::store::detail {
namespace {

std::string first_line(const char* message) {
  std::string text = message ? message : "";
  const size_t end = text.find('\n');
  if (end != std::string::npos) text.resize(end);
  return text;
}

// COPY's text format: tab between fields, \N for NULL, backslash escapes for the separators.
void append_copy_field(std::string& out, const SqlValue& value) {
  if (!value) {
    out += "\\N";
    return;
  }
  for (char c : *value) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
}

class PgResult {
 public:
  explicit PgResult(PGresult* result) : result_(result) {}
  ~PgResult() { PQclear(result_); }
  PgResult(const PgResult&) = delete;
  PgResult& operator=(const PgResult&) = delete;
  PGresult* get() const { return result_; }
  ExecStatusType status() const { return PQresultStatus(result_); }

 private:
  PGresult* result_;
};

void ignore_notice(void*, const char*) {}

class PostgresConnection : public SqlConnection {
 public:
  PostgresConnection(PGconn* conn, std::string location, int busy_timeout_ms)
      : conn_(conn), location_(std::move(location)), busy_timeout_ms_(busy_timeout_ms) {}
  ~PostgresConnection() override { PQfinish(conn_); }

  Dialect dialect() const override { return Dialect::Postgres; }

  StoreStatus set_up() {
    PQsetNoticeProcessor(conn_, ignore_notice, nullptr);
    return execute_script(
        "SET client_encoding = 'UTF8'; SET client_min_messages = warning; SET lock_timeout = " +
        std::to_string(busy_timeout_ms_));
  }

  StoreResult<std::vector<SqlRow>> query(const std::string& sql,
                                         const std::vector<SqlValue>& params) override {
    StoreResult<std::vector<SqlRow>> out;
    PgResult result(send(sql, &params, out.error));
    if (!out.error.empty()) return out;
    if (result.status() != PGRES_TUPLES_OK && result.status() != PGRES_COMMAND_OK) {
      out.error = problem(result.get());
      return out;
    }
    const int rows = PQntuples(result.get());
    const int columns = PQnfields(result.get());
    out.value.reserve(rows);
    for (int r = 0; r < rows; ++r) {
      SqlRow row(columns);
      for (int c = 0; c < columns; ++c)
        if (!PQgetisnull(result.get(), r, c))
          row[c] = std::string(PQgetvalue(result.get(), r, c), PQgetlength(result.get(), r, c));
      out.value.push_back(std::move(row));
    }
    return out;
  }

  StoreResult<std::int64_t> execute(const std::string& sql, const std::vector<SqlValue>& params) override {
    StoreResult<std::int64_t> out;
    PgResult result(send(sql, &params, out.error));
    if (!out.error.empty()) return out;
    if (result.status() != PGRES_COMMAND_OK && result.status() != PGRES_TUPLES_OK)
      out.error = problem(result.get());
    else
      out.value = std::atoll(PQcmdTuples(result.get()));
    return out;
  }

  StoreStatus execute_script(const std::string& sql) override {
    StoreStatus status;
    PgResult result(send(sql, nullptr, status.error));
    if (!status.error.empty()) return status;
    if (result.status() != PGRES_COMMAND_OK && result.status() != PGRES_TUPLES_OK)
      status.error = problem(result.get());
    return status;
  }

  StoreStatus begin_write() override {
    StoreStatus status = execute_script("BEGIN");
    in_transaction_ = status.ok();
    return status;
  }

  StoreStatus commit() override {
    StoreStatus status;
    PgResult result(PQexec(conn_, "COMMIT"));
    if (result.status() != PGRES_COMMAND_OK)
      status.error = problem(result.get());
    else if (std::string(PQcmdStatus(result.get())) == "ROLLBACK")
      status.error = "the store (" + location_ + ") rolled the transaction back";
    in_transaction_ = false;
    if (!status.ok()) rollback();
    return status;
  }

  void rollback() override {
    in_transaction_ = false;
    if (PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) != PQTRANS_IDLE)
      PQclear(PQexec(conn_, "ROLLBACK"));
  }

  StoreStatus append_rows(const std::string& table, const std::vector<std::string>& columns,
                          const std::vector<SqlRow>& rows) override {
    std::string sql = "COPY " + table + " (";
    for (size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + columns[i];
    sql += ") FROM STDIN";
    StoreStatus status;
    {
      PgResult start(PQexec(conn_, sql.c_str()));
      if (start.status() != PGRES_COPY_IN) return {problem(start.get())};
    }
    std::string buffer;
    bool sent = true;
    for (const SqlRow& row : rows) {
      for (size_t c = 0; c < row.size(); ++c) {
        if (c) buffer += '\t';
        append_copy_field(buffer, row[c]);
      }
      buffer += '\n';
      if (buffer.size() >= 64 * 1024) {
        sent = PQputCopyData(conn_, buffer.data(), static_cast<int>(buffer.size())) == 1;
        buffer.clear();
        if (!sent) break;
      }
    }
    if (sent && !buffer.empty())
      sent = PQputCopyData(conn_, buffer.data(), static_cast<int>(buffer.size())) == 1;
    PQputCopyEnd(conn_, sent ? nullptr : "the rows could not be sent");
    // The COPY's result, then nothing: every result must be read before the next command.
    while (PGresult* raw = PQgetResult(conn_)) {
      PgResult result(raw);
      if (status.ok() && result.status() != PGRES_COMMAND_OK) status.error = problem(result.get());
    }
    if (status.ok() && !sent) status.error = problem(nullptr);
    return status;
  }

 private:
  // One command (with parameters, or a script without). A connection found lost outside a
  // transaction (the server restarted since the last call) is made again and the command sent
  // once more: outside a transaction the store only reads, sets and begins, so a second sending
  // changes nothing. Inside one the transaction is gone with the connection, and the call fails.
  PGresult* send(const std::string& sql, const std::vector<SqlValue>* params, std::string& error) {
    for (int attempt = 0;; ++attempt) {
      if (!ensure_connected(error)) return nullptr;
      PGresult* result;
      if (params) {
        std::vector<const char*> values;
        values.reserve(params->size());
        for (const SqlValue& v : *params) values.push_back(v ? v->c_str() : nullptr);
        result = PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                              nullptr, nullptr, 0);
      } else {
        result = PQexec(conn_, sql.c_str());
      }
      if (PQstatus(conn_) == CONNECTION_OK || in_transaction_ || attempt > 0) return result;
      PQclear(result);
    }
  }

  bool ensure_connected(std::string& error) {
    if (PQstatus(conn_) == CONNECTION_OK) return true;
    if (!in_transaction_) {
      PQreset(conn_);
      if (PQstatus(conn_) == CONNECTION_OK && set_up().ok()) return true;
    }
    error = "cannot reach the PostgreSQL server of the store (" + location_ +
            "): " + first_line(PQerrorMessage(conn_));
    return false;
  }

  std::string problem(PGresult* result) const {
    if (PQstatus(conn_) != CONNECTION_OK)
      return "lost the connection to the PostgreSQL server of the store (" + location_ +
             "): " + first_line(PQerrorMessage(conn_));
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const std::string code = state ? state : "";
    const std::string message = first_line(result ? PQresultErrorMessage(result) : PQerrorMessage(conn_));
    if (code == "55P03")
      return "the store (" + location_ + ") is locked by another session (waited " +
             wait_text(busy_timeout_ms_) + "); try again when it has finished";
    if (code == "53100") return "the disk of the PostgreSQL server of the store (" + location_ + ") is full";
    return "the store (" + location_ + "): " + message;
  }

  PGconn* conn_;
  std::string location_;
  int busy_timeout_ms_;
  bool in_transaction_ = false;
};

}  // namespace

std::string postgres_location(const std::string& url) {
  // scheme://user:password@host... -> scheme://user@host...; password=... -> password=***
  std::string out = url;
  const size_t scheme = out.find("://");
  if (scheme != std::string::npos) {
    const size_t at = out.find('@', scheme + 3);
    const size_t slash = out.find('/', scheme + 3);
    if (at != std::string::npos && (slash == std::string::npos || at < slash)) {
      const size_t colon = out.find(':', scheme + 3);
      if (colon != std::string::npos && colon < at) out.erase(colon, at - colon);
    }
  }
  const size_t password = out.find("password=");
  if (password != std::string::npos) {
    const size_t end = out.find_first_of("& ", password);
    out.replace(password + 9, (end == std::string::npos ? out.size() : end) - password - 9, "***");
  }
  return out;
}

std::unique_ptr<SqlConnection> open_postgres(const std::string& url, const StoreOptions& options,
                                             std::string& error) {
  // A time-out for servers that do not answer (the URL's own connect_timeout wins).
  const char* keywords[] = {"connect_timeout", "fallback_application_name", "dbname", nullptr};
  const char* values[] = {"10", "tessaly", url.c_str(), nullptr};
  PGconn* conn = PQconnectdbParams(keywords, values, 1);
  const std::string location = postgres_location(url);
  if (!conn) {
    error = "cannot connect to the PostgreSQL store (" + location + "): out of memory";
    return nullptr;
  }
  if (PQstatus(conn) != CONNECTION_OK) {
    error = "cannot connect to the PostgreSQL store (" + location + "): " + first_line(PQerrorMessage(conn));
    PQfinish(conn);
    return nullptr;
  }
  auto connection = std::make_unique<PostgresConnection>(conn, location, options.busy_timeout_ms);
  StoreStatus status = connection->set_up();
  if (!status.ok()) {
    error = status.error;
    return nullptr;
  }
  return connection;
}

}  // namespace tessaly::store::detail
