/*
 * Declares the certificate menu, its listing and the table parts.
 */
#pragma once

class CrewManager;
class Certificate;

void certMenu(CrewManager& manager);
void showCrewCerts(const CrewManager& manager);
void printCertHeader();
void printCertRow(const Certificate& cert);
