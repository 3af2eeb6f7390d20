/*
 * Declares the dialogues that add, edit and delete one certificate.
 */
#pragma once

class CrewManager;

void addCertUI(CrewManager& manager);
void editCertUI(CrewManager& manager);
void deleteCertUI(CrewManager& manager);
