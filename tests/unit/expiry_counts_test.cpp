// The main menu's figures read from the expiry days the register keeps: the day boundaries of
// "expired" and "due within 90 days", dates that could not be read, today moving on, and every
// change in memory leaving the same figures as a walk over the certificates.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/certificate.h"
#include "model/crew.h"
#include "model/crew_manager.h"
#include "model/crew_register.h"
#include "model/date.h"
#include "model/records.h"

namespace {

std::string dateIn(int days) { return Date::fromDays(Date::today().toDays() + days).toString(); }

std::string certLine(const std::string& no, const std::string& owner, const std::string& expiry) {
    return no + "\t" + owner + "\t3\t培训证\t2020-01-01\t" + expiry + "\t局\t救生\t\n";
}

// The figures as the certificates give them one by one.
ExpiryCounts walked(const CrewRegister& reg, int today) {
    ExpiryCounts counts;
    for (const Crew* crew : reg.crews) {
        for (const Certificate* cert : crew->certs) {
            const int days = cert->remainDays(today);
            ++counts.certs;
            if (days < 0) {
                ++counts.expired;
            } else if (days <= 90) {
                ++counts.due90;
            }
        }
    }
    return counts;
}

std::string described(const ExpiryCounts& counts) {
    return std::to_string(counts.certs) + " " + std::to_string(counts.expired) + " " +
           std::to_string(counts.due90);
}

// The kept figures against the walked ones, on days around today and at the ends of the dates.
void expectKept(const CrewRegister& reg) {
    const int today = Date::today().toDays();
    for (int day :
         {today, today - 1, today + 1, today + 400, Date().toDays(), Date().toDays() + 1}) {
        EXPECT_EQ(described(countExpiry(reg, day)), described(walked(reg, day))) << day;
    }
}

Change addCert(const std::string& no, const std::string& owner, const std::string& expiry) {
    return {
        Change::addCert, no, {no, owner, "3", "培训证", "2020-01-01", expiry, "局", "救生", ""}};
}
Change editExpiry(const std::string& no, const std::string& expiry) {
    return {Change::editCert, no, typedFields(CertField::count, {{CertField::expires, expiry}})};
}
Change remove(Change::Kind kind, const std::string& key) { return {kind, key, {}}; }

}  // namespace

TEST(ExpiryCounts, DayBoundariesAndUnreadableDates) {
    // clang-format off
    struct Case { std::string expiry; int expired; int due90; };
    const std::vector<Case> cases = {
        {dateIn(-1),    1, 0},
        {dateIn(0),     0, 1},
        {dateIn(30),    0, 1},
        {dateIn(31),    0, 1},
        {dateIn(90),    0, 1},
        {dateIn(91),    0, 0},
        {dateIn(-5000), 1, 0},
        {"2200-12-31",  0, 0},
        {"1900-01-01",  1, 0},
        {"2023-02-30",  1, 0},   // no such day: read as 1900-01-01
        {"",            1, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expiry);
        const std::string& expiry = c.expiry;
        CrewManager manager("crew.txt", "cert.txt");
        manager.loadText("C1\t张伟\t男\t1985-04-12\t船长\t138\n", certLine("T1", "C1", expiry));
        ASSERT_EQ(manager.crews.size(), 1u);
        ASSERT_EQ(manager.crews[0]->certs.size(), 1u);
        const ExpiryCounts counts = countExpiry(manager, Date::today().toDays());
        EXPECT_EQ(counts.certs, 1);
        EXPECT_EQ(counts.expired, c.expired);
        EXPECT_EQ(counts.due90, c.due90);
        expectKept(manager);
    }
}

TEST(ExpiryCounts, TodayMovingOnMovesTheBoundaries) {
    CrewManager manager("crew.txt", "cert.txt");
    std::string certs;
    for (int days : {-1, 0, 1, 90, 91, 92}) {
        certs += certLine("T" + std::to_string(days + 10), "C1", dateIn(days));
    }
    manager.loadText("C1\t张伟\t男\t1985-04-12\t船长\t138\n", certs);
    const int today = Date::today().toDays();
    EXPECT_EQ(described(countExpiry(manager, today)), "6 1 3");
    EXPECT_EQ(described(countExpiry(manager, today + 1)), "6 2 3");  // past midnight: 91 is due
    EXPECT_EQ(described(countExpiry(manager, today + 2)), "6 3 3");
    EXPECT_EQ(described(countExpiry(manager, today - 1)), "6 0 3");
}

TEST(ExpiryCounts, EveryChangeInAndOutKeepsTheFigures) {
    CrewManager manager("crew.txt", "cert.txt");
    manager.loadText("C1\t张伟\t男\t1985-04-12\t船长\t138\nC2\t李四\t男\t1980-01-01\t大副\t139\n",
                     certLine("A1", "C1", dateIn(-3)) + certLine("A2", "C1", dateIn(10)) +
                         certLine("B1", "C2", dateIn(95)) + certLine("B2", "C2", "bad"));
    expectKept(manager);
    // clang-format off
    const std::vector<std::vector<Change>> steps = {
        {addCert("N1", "C2", dateIn(0))},
        {editExpiry("A1", dateIn(91))},
        {editExpiry("N1", dateIn(-1))},
        {remove(Change::deleteCert, "A2")},
        {addCert("N2", "C1", dateIn(5)), addCert("N3", "C2", dateIn(-8))},
        // refused as a whole: the first addition is taken back off its list
        {addCert("N4", "C1", dateIn(5)), addCert("N1", "C2", dateIn(1))},
        // refused as a whole: the register is put back as it was
        {remove(Change::deleteCert, "N2"), editExpiry("B1", dateIn(2)), remove(Change::deleteCert, "X")},
        {remove(Change::deleteCert, "N3"), editExpiry("B1", dateIn(2))},
        {remove(Change::deleteCrew, "C2")},
        {addCert("N5", "C1", "2200-12-31")},
    };
    // clang-format on
    for (const std::vector<Change>& step : steps) {
        SCOPED_TRACE(step.front().key);
        applyChange(manager, step);
        expectKept(manager);
    }
    EXPECT_EQ(countExpiry(manager, Date::today().toDays()).certs, 3);  // A1, N2, N5
    manager.loadText("", "");
    EXPECT_EQ(described(countExpiry(manager, Date::today().toDays())), "0 0 0");
}
