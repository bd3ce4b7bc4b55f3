// trackingdb --template OUT   writes the empty tracking-event table to OUT (replacing it)
// trackingdb --dump FILE      prints the rows of FILE in post order, one per line,
//                             tab-separated: rowid and the nine columns
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Column types: the texts the core binds as texts, the integers it binds as integers.
constexpr const char* kCreate =
    "create table trackingdb (session text, eventType integer, step integer, priority integer, "
    "eventKeyType01 integer, eventValue01 text, eventKeyType02 integer, eventValue02 text, timestamp text)";

// Returns 2, so a caller can tell a bad command line from a failed job, which returns 1.
int usage() {
  std::fprintf(stderr, "usage: trackingdb --template OUT | --dump FILE\n");
  return 2;
}

// Builds the table in OUT.tmp and renames it onto OUT as the last step, so a failure on the way
// leaves an existing OUT as it was.
int writeTemplate(const std::string& out) {
  const std::string temp = out + ".tmp";
  // SQLITE_OPEN_CREATE also opens a file that already exists, so a leftover temporary holding the
  // table would make the create statement fail.
  unlink(temp.c_str());
  sqlite3* db = nullptr;
  bool ok =
      sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
      sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr) == SQLITE_OK;
  if (!ok)
    std::fprintf(stderr, "trackingdb: %s: %s\n", temp.c_str(), db ? sqlite3_errmsg(db) : "out of memory");
  // Closed before the rename so that SQLite has let go of the file by then. Closing a null db does
  // nothing.
  if (sqlite3_close(db) != SQLITE_OK) ok = false;
  if (ok && std::rename(temp.c_str(), out.c_str()) != 0) {
    std::fprintf(stderr, "trackingdb: cannot rename to %s: %s\n", out.c_str(), std::strerror(errno));
    ok = false;
  }
  if (!ok) unlink(temp.c_str());
  return ok ? 0 : 1;
}

int dump(const std::string& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "trackingdb: %s: %s\n", file.c_str(), db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    return 1;
  }
  sqlite3_stmt* stmt = nullptr;
  // The rowid comes last in the sort, so rows equal in priority, session and step still print in a
  // fixed order.
  const char* select =
      "select rowid, session, eventType, step, priority, eventKeyType01, eventValue01, eventKeyType02, "
      "eventValue02, timestamp from trackingdb order by priority asc, session asc, step asc, rowid asc";
  if (sqlite3_prepare_v2(db, select, -1, &stmt, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "trackingdb: %s: %s\n", file.c_str(), sqlite3_errmsg(db));
    sqlite3_close(db);
    return 1;
  }
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    for (int i = 0; i < 10; ++i) {
      // SQLite turns integers into text here. A NULL column gives a null pointer and prints as an
      // empty field, just like an empty text.
      const unsigned char* t = sqlite3_column_text(stmt, i);
      std::printf("%s%s", i ? "\t" : "", t ? reinterpret_cast<const char*>(t) : "");
    }
    std::printf("\n");
  }
  // The loop ends on an error as well as at the last row, and only SQLITE_DONE means that all rows
  // were printed.
  const bool ok = rc == SQLITE_DONE;
  if (!ok) std::fprintf(stderr, "trackingdb: %s: %s\n", file.c_str(), sqlite3_errmsg(db));
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return usage();
  const std::string flag = argv[1];
  if (flag == "--template") return writeTemplate(argv[2]);
  if (flag == "--dump") return dump(argv[2]);
  return usage();
}
