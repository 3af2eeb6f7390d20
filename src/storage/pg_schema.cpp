/*
 * Creates the brevinor schema in a PostgreSQL database and tells whether a database has the table
 * version this program needs. Initialising runs as one transaction under the writers' lock: tables
 * and indexes, then the change journalling and the views from other modules, then the version row.
 * The check only reads, and turns each way of not matching into a message for the user. Both rest
 * on the single row of brevinor.schema_version and on kSchemaVersion.
 */
#include "storage/pg_schema.h"

#include "storage/pg_connection.h"
#include "storage/pg_sql_changes.h"
#include "storage/pg_views.h"

namespace {

// Run in this order: the schema comes before what is in it, and crew before certificate, whose
// foreign key refers to it. IF NOT EXISTS skips a table that is already there whatever its
// columns, so an edit to a definition here does not reach an existing database.
constexpr const char* kTables[] = {
    "CREATE SCHEMA IF NOT EXISTS brevinor",
    "CREATE TABLE IF NOT EXISTS brevinor.schema_version ("
    "  only_row boolean PRIMARY KEY DEFAULT true CHECK (only_row),"
    "  version integer NOT NULL)",
    "CREATE TABLE IF NOT EXISTS brevinor.crew ("
    "  staff_no text PRIMARY KEY CHECK (staff_no <> ''),"
    "  list_position bigint NOT NULL UNIQUE,"
    "  name text NOT NULL,"
    "  gender text NOT NULL,"
    "  birth_date date NOT NULL,"
    "  rank text NOT NULL,"
    "  phone text NOT NULL)",
    "CREATE TABLE IF NOT EXISTS brevinor.certificate ("
    "  cert_no text PRIMARY KEY CHECK (cert_no <> ''),"
    "  staff_no text NOT NULL REFERENCES brevinor.crew (staff_no) ON DELETE CASCADE,"
    "  list_position bigint NOT NULL UNIQUE,"
    "  kind smallint NOT NULL CHECK (kind BETWEEN 1 AND 3),"
    "  name text NOT NULL,"
    "  issue_date date NOT NULL,"
    "  expiry_date date NOT NULL,"
    "  issuer text NOT NULL,"
    "  extra1 text NOT NULL,"
    "  extra2 text NOT NULL)",
    "CREATE INDEX IF NOT EXISTS certificate_staff_no ON brevinor.certificate (staff_no)",
    "CREATE INDEX IF NOT EXISTS certificate_expiry_date ON brevinor.certificate (expiry_date)",
    "CREATE TABLE IF NOT EXISTS brevinor.account ("
    "  account text PRIMARY KEY,"
    "  list_position bigint NOT NULL UNIQUE,"
    "  token text NOT NULL,"
    "  role integer NOT NULL)",
    // before and after are a record's data-file fields joined by tabs; null where a line of
    // journal.txt has none (an addition has no before, a deletion no after).
    "CREATE TABLE IF NOT EXISTS brevinor.journal ("
    "  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
    "  change_id uuid,"
    "  changed_at timestamp(0) NOT NULL,"
    "  account text NOT NULL,"
    "  action text NOT NULL,"
    "  key text NOT NULL,"
    "  before text,"
    "  after text)",
    "CREATE INDEX IF NOT EXISTS journal_key ON brevinor.journal (key)",
    "CREATE INDEX IF NOT EXISTS journal_change_id ON brevinor.journal (change_id)",
};

}  // namespace

// Can be run again on an initialised database. PostgreSQL rolls back table creation too, so a
// failure at any step before the commit leaves the database as it was. The value of created counts
// only when the result is true.
bool initSchema(PgConnection& db, bool& created, std::vector<std::string>& added,
                std::string& error) {
    const auto fail = [&](const PgResult& result) {
        error = result.message();
        db.run("ROLLBACK");
        return false;
    };
    PgResult result = db.run("BEGIN");
    if (!result.ok()) return fail(result);
    if (!(result = db.run(kWriterLock)).ok()) return fail(result);
    // Quiet about what exists already.
    if (!(result = db.run("SET LOCAL client_min_messages = warning")).ok()) return fail(result);
    // Asked under the lock and before the loop below, which makes this very table: afterwards the
    // answer would always be no.
    result = db.run("SELECT pg_catalog.to_regclass('brevinor.schema_version') IS NULL");
    if (!result.ok()) return fail(result);
    created = result.value(0, 0) == "t";
    for (const char* statement : kTables) {
        if (!(result = db.run(statement)).ok()) return fail(result);
    }
    // These two fill error themselves, so only the rollback is left to do here.
    if (!addSqlChangeJournal(db, added, error) || !addQueryViews(db, added, error)) {
        db.run("ROLLBACK");
        return false;
    }
    // only_row defaults to true and is the primary key, so a second insert conflicts and the
    // version already stored is kept.
    result = db.run(
        "INSERT INTO brevinor.schema_version (version) VALUES ($1::integer) "
        "ON CONFLICT DO NOTHING",
        {std::to_string(kSchemaVersion)});
    if (!result.ok()) return fail(result);
    if (!(result = db.run("COMMIT")).ok()) return fail(result);
    return true;
}

bool checkSchema(PgConnection& db, std::string& message) {
    // to_regclass gives null for a missing table where a plain SELECT would fail, which keeps "not
    // initialised" apart from "cannot be read".
    const PgResult result =
        db.run("SELECT pg_catalog.to_regclass('brevinor.schema_version') IS NOT NULL");
    if (!result.ok()) {
        message = "无法读取数据库：" + result.message();
        return false;
    }
    if (result.value(0, 0) != "t") {
        message = "数据库中还没有 brevinor 的表，请先运行 brevinor db init。";
        return false;
    }
    const PgResult version = db.run("SELECT version FROM brevinor.schema_version");
    if (!version.ok() || version.rows() != 1) {
        message = "无法读取数据库：" +
                  (version.ok() ? std::string("no schema version") : version.message());
        return false;
    }
    // Only an exact match passes: with kSchemaVersion at 3, both 2 and 4 are refused.
    if (version.value(0, 0) != std::to_string(kSchemaVersion)) {
        message = "数据库中 brevinor 的表版本为 " + version.value(0, 0) + "，本程序需要版本 " +
                  std::to_string(kSchemaVersion) + "。";
        return false;
    }
    return true;
}
