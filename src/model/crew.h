/*
 * Holds one crew member's fields and the certificates it owns, with the object's own memory taken
 * from the record pool.
 */
#pragma once

#include <string>
#include <vector>

#include "model/date.h"
#include "model/record_pool.h"

class Certificate;

class Crew {
  public:
    std::string id;
    std::string name;
    std::string gender;
    Date birthDate;
    std::string rank;
    std::string phone;
    std::vector<Certificate*> certs;  // owned

    Crew(const std::string& id, const std::string& name, const std::string& gender,
         const Date& birthDate, const std::string& rank, const std::string& phone);
    ~Crew();
    static void* operator new(size_t size) { return poolAllocate(size); }
    static void operator delete(void* crew, size_t size) { poolRelease(crew, size); }
    // A copy would hold the same certificate pointers, and both destructors would delete them.
    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;

    // The crew member's row of the crew table.
    void printRow() const;
};
