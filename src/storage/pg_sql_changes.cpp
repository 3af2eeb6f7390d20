#include "storage/pg_sql_changes.h"

#include "storage/pg_connection.h"

namespace {

// The trigger's function. Under its empty search_path operators and types are found in
// pg_catalog alone; every table and function is named with its schema. The record's line is its
// data-file fields in order, joined by tabs (a date as YYYY-MM-DD, which jsonb writes whatever the
// DateStyle); a tab or line end inside a value would break the journal's line, so it is written as
// a blank.
constexpr const char* kFunction = R"sql(
CREATE FUNCTION brevinor.journal_sql_change() RETURNS trigger
LANGUAGE plpgsql SET search_path = '' AS $function$
DECLARE
    crew boolean := TG_TABLE_NAME = 'crew';
    columns text[] := CASE WHEN crew
        THEN ARRAY['staff_no', 'name', 'gender', 'birth_date', 'rank', 'phone']
        ELSE ARRAY['cert_no', 'staff_no', 'kind', 'name', 'issue_date', 'expiry_date', 'issuer',
                   'extra1', 'extra2'] END;
    own_words text[] := CASE WHEN crew
        THEN ARRAY['新增船员', '修改船员', '删除船员']
        ELSE ARRAY['新增证书', '修改证书', '删除证书'] END;
    noun text := CASE WHEN crew THEN '船员' ELSE '证书' END;
    old_row pg_catalog.jsonb;
    new_row pg_catalog.jsonb;
    old_key text;
    new_key text;
    old_line text;
    new_line text;
BEGIN
    IF TG_OP <> 'INSERT' THEN old_row := pg_catalog.to_jsonb(OLD); END IF;
    IF TG_OP <> 'DELETE' THEN new_row := pg_catalog.to_jsonb(NEW); END IF;
    old_key := old_row ->> columns[1];
    new_key := new_row ->> columns[1];
    IF EXISTS (SELECT 1 FROM brevinor.journal j
                WHERE j.xact = pg_catalog.txid_current()
                  AND j.key = ANY (ARRAY[old_key, new_key])
                  AND j.action = ANY (own_words)) THEN
        RETURN NULL;
    END IF;
    SELECT pg_catalog.string_agg(pg_catalog.translate(old_row ->> c,
                                                      E'\t\r\n', '   '), E'\t' ORDER BY n),
           pg_catalog.string_agg(pg_catalog.translate(new_row ->> c,
                                                      E'\t\r\n', '   '), E'\t' ORDER BY n)
      INTO old_line, new_line
      FROM pg_catalog.unnest(columns) WITH ORDINALITY AS u(c, n);
    IF old_key IS NOT DISTINCT FROM new_key AND old_line IS NOT DISTINCT FROM new_line THEN
        RETURN NULL;
    END IF;
    PERFORM pg_catalog.pg_advisory_xact_lock(4242020901);
    IF old_key = new_key THEN
        INSERT INTO brevinor.journal (changed_at, account, action, key, before, after)
        VALUES (LOCALTIMESTAMP(0), SESSION_USER, '数据库中修改' || noun,
                new_key, old_line, new_line);
        RETURN NULL;
    END IF;
    IF old_key IS NOT NULL THEN
        INSERT INTO brevinor.journal (changed_at, account, action, key, before, after)
        VALUES (LOCALTIMESTAMP(0), SESSION_USER, '数据库中删除' || noun,
                old_key, old_line, NULL);
    END IF;
    IF new_key IS NOT NULL THEN
        INSERT INTO brevinor.journal (changed_at, account, action, key, before, after)
        VALUES (LOCALTIMESTAMP(0), SESSION_USER, '数据库中新增' || noun,
                new_key, NULL, new_line);
    END IF;
    RETURN NULL;
END
$function$)sql";

// A deferred trigger, not queued at all for the rows of a transaction that journals its own.
#define SQL_CHANGE_TRIGGER(table)                                                             \
    "CREATE CONSTRAINT TRIGGER journal_sql_change AFTER INSERT OR UPDATE OR DELETE ON " table \
    " DEFERRABLE INITIALLY DEFERRED FOR EACH ROW WHEN "                                       \
    "(pg_catalog.current_setting('brevinor.journalled', true) IS DISTINCT FROM "              \
    "pg_catalog.txid_current()::pg_catalog.text) "                                            \
    "EXECUTE FUNCTION brevinor.journal_sql_change()"

#define TRIGGER_THERE(table)                                                     \
    "SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_trigger WHERE tgrelid = '" table \
    "'::pg_catalog.regclass AND tgname = 'journal_sql_change')"

struct Piece {
    const char* name;  // as the user is told it was added
    const char* there;
    const char* add[2];  // the second may be null
};

// In order: the function needs the column, the triggers the function.
const Piece kPieces[] = {
    {"journal 表的 xact 列",
     "SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_attribute WHERE attrelid = "
     "'brevinor.journal'::pg_catalog.regclass AND attname = 'xact' AND NOT attisdropped)",
     // Rows already there keep no transaction (a default given with the column would be
     // worked out for each of them, the table written anew): only new rows take it.
     {"ALTER TABLE brevinor.journal ADD COLUMN xact bigint",
      "ALTER TABLE brevinor.journal ALTER COLUMN xact SET DEFAULT pg_catalog.txid_current()"}},
    {"函数 brevinor.journal_sql_change",
     "SELECT pg_catalog.to_regprocedure('brevinor.journal_sql_change()') IS NOT NULL",
     {kFunction, nullptr}},
    {"crew 表的触发器",
     TRIGGER_THERE("brevinor.crew"),
     {SQL_CHANGE_TRIGGER("brevinor.crew"), nullptr}},
    {"certificate 表的触发器",
     TRIGGER_THERE("brevinor.certificate"),
     {SQL_CHANGE_TRIGGER("brevinor.certificate"), nullptr}},
};

}  // namespace

bool addSqlChangeJournal(PgConnection& db, std::vector<std::string>& added, std::string& error) {
    for (const Piece& piece : kPieces) {
        const PgResult there = db.run(piece.there);
        if (!there.ok()) {
            error = there.message();
            return false;
        }
        if (there.value(0, 0) == "t") continue;
        for (const char* statement : piece.add) {
            if (statement == nullptr) continue;
            const PgResult made = db.run(statement);
            if (!made.ok()) {
                error = made.message();
                return false;
            }
        }
        added.push_back(piece.name);
    }
    return true;
}
