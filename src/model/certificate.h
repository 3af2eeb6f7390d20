#pragma once

#include <ostream>
#include <string>

#include "model/date.h"
#include "model/record_pool.h"

// The status word for a number of remaining days.
const char* statusWord(int days);

// The name of a certificate kind by its type code: "适任证书", "健康证", "培训合格证".
const char* kindName(int typeCode);

class Certificate {
  public:
    std::string certNo;
    std::string crewId;
    std::string name;
    std::string issuer;
    Date issueDate;
    Date expiryDate;

    Certificate(std::string certNo, std::string crewId, std::string name, std::string issuer,
                const Date& issueDate, const Date& expiryDate);
    virtual ~Certificate() = default;

    // Pooled: a register holds a million of them (the virtual destructor passes the kind's size).
    static void* operator new(size_t size) { return poolAllocate(size); }
    static void operator delete(void* cert, size_t size) { poolRelease(cert, size); }

    virtual int typeCode() const = 0;
    virtual std::string typeName() const = 0;
    virtual std::string extra1() const = 0;
    virtual std::string extra2() const = 0;
    // The two kind's own fields of the data-file line, "extra1\textra2", appended in place.
    virtual void appendExtras(std::string& out) const = 0;
    virtual void printExtra() const = 0;
    virtual bool validate(std::string& err) const;

    // Days from today to the expiry date; negative once expired.
    int remainDays() const;
    // The same against a day count of today read once for a whole pass.
    int remainDays(int todayDays) const { return expiryDate.toDays() - todayDays; }
    std::string statusText() const;
};

class CompetencyCert : public Certificate {
  public:
    std::string duty;
    std::string shipType;

    CompetencyCert(std::string certNo, std::string crewId, std::string name, std::string issuer,
                   const Date& issueDate, const Date& expiryDate, std::string duty,
                   std::string shipType);
    int typeCode() const override { return 1; }
    std::string typeName() const override { return kindName(1); }
    std::string extra1() const override { return duty; }
    std::string extra2() const override { return shipType; }
    void appendExtras(std::string& out) const override;
    void printExtra() const override;
    bool validate(std::string& err) const override;
};

class HealthCert : public Certificate {
  public:
    std::string institution;
    std::string conclusion;

    HealthCert(std::string certNo, std::string crewId, std::string name, std::string issuer,
               const Date& issueDate, const Date& expiryDate, std::string institution,
               std::string conclusion);
    int typeCode() const override { return 2; }
    std::string typeName() const override { return kindName(2); }
    std::string extra1() const override { return institution; }
    std::string extra2() const override { return conclusion; }
    void appendExtras(std::string& out) const override;
    void printExtra() const override;
    bool validate(std::string& err) const override;
};

class TrainingCert : public Certificate {
  public:
    std::string course;

    TrainingCert(std::string certNo, std::string crewId, std::string name, std::string issuer,
                 const Date& issueDate, const Date& expiryDate, std::string course);
    int typeCode() const override { return 3; }
    std::string typeName() const override { return kindName(3); }
    std::string extra1() const override { return course; }
    std::string extra2() const override { return std::string(); }
    void appendExtras(std::string& out) const override;
    void printExtra() const override;
    bool validate(std::string& err) const override;
};

// A new certificate of the kind of the type code, owned by the caller; null for an unknown code.
Certificate* createCertificate(int type, std::string certNo, std::string crewId, std::string name,
                               std::string issuer, const Date& issueDate, const Date& expiryDate,
                               std::string extra1, std::string extra2);

std::ostream& operator<<(std::ostream& out, const Certificate& cert);
