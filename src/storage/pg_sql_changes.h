#pragma once

#include <string>
#include <vector>

class PgConnection;

// Changes made in SQL (an administrator fixing a name in psql) reach the history, so running
// sessions, the accounts' copies of the register, `history` and `restore` see them. A trigger on
// brevinor.crew and brevinor.certificate journals each row change that no journal row of the
// same transaction records already:
//
//   1. Every journal row carries the transaction that inserted it (the column xact, filled by
//      its default txid_current(), so also the rows of older versions of this program that name
//      no such column).
//   2. The trigger is deferred to the commit, when a writer's own journal rows are in: a row
//      change is journalled only when no row of this transaction holds a change of its key with
//      one of this program's own words. The program, and older versions sharing the database,
//      are never journalled twice; a change made in psql always is.
//   3. It takes the writers' lock (kWriterLock) before it inserts, so the journal's ids still
//      follow the order of commits, and records the session's role as the account, the words
//      数据库中新增 / 数据库中修改 / 数据库中删除 with 船员 or 证书, and the record's data-file
//      line before and after. A key changed in place is a deletion and an addition.
//   4. A writer that journals every row it changes itself (this program's changes, restore and
//      import among them) says so for its transaction (kJournalledHere), and the trigger is not
//      even queued for its rows: a million additions would otherwise cost the commit a million
//      look-ups, about a minute. db import says the same: its COPY of a register is no change
//      of it, and journal.txt's lines are its history. The mark names the transaction, so a
//      setting left in a session covers no later transaction.
//
// Why the transaction's id in each journal row decides, and not a setting alone: a setting is
// made only by writers that know of it. An older version of this program sharing the database
// journals its changes without it, and would be journalled twice; its journal rows carry the
// transaction all the same, through the column's default.
//
// The function runs with an empty search_path and names everything with its schema.

// Marks the transaction as one whose row changes are journalled by the writer itself.
inline constexpr const char* kJournalledHere =
    "SELECT pg_catalog.set_config('brevinor.journalled', "
    "pg_catalog.txid_current()::pg_catalog.text, true)";

// Adds whichever of the column, the function and the two triggers is missing, inside the
// caller's transaction; added names each as the user is told of it. False with the message.
bool addSqlChangeJournal(PgConnection& db, std::vector<std::string>& added, std::string& error);
