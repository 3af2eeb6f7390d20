#pragma once

#include <string>
#include <vector>

class PgConnection;

// What an office reads the register with in psql or a reporting tool, beside the tables the
// program itself keeps. brevinor.certificate holds every kind in one row shape, extra1 and extra2
// meaning what the kind column says; these views name them:
//
//   competency_certificate  number, staff_number, name, issued, expires, issuer, duty, ship_type
//   health_certificate      number, staff_number, name, issued, expires, issuer, clinic,
//                           conclusion
//   training_certificate    number, staff_number, name, issued, expires, issuer, course
//   certificate_status      number, staff_number, crew_name, kind_name, expires, remaining_days,
//                           status: every certificate with its days left from the database's
//                           current_date and the status word the screens give for them
//
// and every table, view and column of the schema carries a COMMENT saying what it holds. The
// views read the tables with their owner's rights, so a role given SELECT on them alone reads
// the certificates and never an account's token. Every name in them is schema-qualified.

// Adds whichever view is missing, then the comments when any table, view or column of the
// program's lacks one, inside the caller's transaction; added names each as the user is told of
// it. False with the message.
bool addQueryViews(PgConnection& db, std::vector<std::string>& added, std::string& error);
