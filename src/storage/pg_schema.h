#pragma once

#include <string>
#include <vector>

class PgConnection;

// The register's tables, all in the schema brevinor:
//   crew         one row per crew member, list_position giving the order of the crew list
//   certificate  one row per certificate, referring to its crew member (deleted with them);
//                list_position orders a crew member's certificates
//   account      one row per account: name, password token, role
//   journal      the history of changes, id in commit order, xact the transaction that
//                inserted the row (storage/pg_sql_changes.h)
//   schema_version  one row with the version of these tables
// and the views an office queries them with (storage/pg_views.h).
// Keys are unique; dates are of type date. The text files' forms come back exactly: every
// date the program writes is a valid date, and text columns hold the bytes as typed.

inline constexpr int kSchemaVersion = 1;

// Every writing transaction takes this lock first, so that writers follow one another and the
// journal's ids follow the order of commits.
inline constexpr const char* kWriterLock = "SELECT pg_catalog.pg_advisory_xact_lock(4242020901)";

// Creates whatever is missing; changes nothing when everything is there. created tells whether
// the tables were new; added names what was added to tables that were there already (or, when
// created, everything added after the tables).
bool initSchema(PgConnection& db, bool& created, std::vector<std::string>& added,
                std::string& error);

// Whether the tables are there, of this version; false with a message for the user.
bool checkSchema(PgConnection& db, std::string& message);
