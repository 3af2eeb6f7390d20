/*
 * Fills a register in memory with certificates that expire a known number of days from the day of
 * the run, and checks which ones collectAlerts picks and in what order. fillRegister sets up two
 * crew members, and numbers turns the returned items into one text, so that a whole list is
 * compared at once. No test here calls load or save, so the file names only serve CrewManager's
 * constructor.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/certificate.h"
#include "model/crew_manager.h"
#include "model/date.h"

namespace {

Date fromToday(int offset) { return Date::fromDays(Date::today().toDays() + offset); }

void addCert(Crew& crew, const std::string& certNo, const Date& expiry) {
    crew.certs.push_back(
        createCertificate(3, certNo, crew.id, "培训合格证", "局", Date(), expiry, "消防", ""));
}

// Two crew members whose certificates are visited in the order X1 ... X3, Y1 ... Y7.
void fillRegister(CrewManager& manager) {
    Crew* x = new Crew("X", "甲", "男", Date(), "船长", "1");
    Crew* y = new Crew("Y", "乙", "女", Date(), "大副", "2");
    manager.crews = {x, y};
    // The days sit on and just past the limits the cases use: -1 and 0, 30 and 31, 90 and 91. X1
    // and Y6 share 5 days, so that the order of equals shows.
    addCert(*x, "X1", fromToday(5));
    addCert(*x, "X2", fromToday(-1));
    addCert(*x, "X3", fromToday(0));
    addCert(*y, "Y1", fromToday(30));
    addCert(*y, "Y2", fromToday(31));
    addCert(*y, "Y3", Date());  // an unreadable expiry date loads as 1900-01-01
    addCert(*y, "Y4", fromToday(90));
    addCert(*y, "Y5", fromToday(91));
    addCert(*y, "Y6", fromToday(5));
    addCert(*y, "Y7", fromToday(1));
}

std::string numbers(const std::vector<AlertItem>& items) {
    std::string text;
    for (const AlertItem& item : items) text += (text.empty() ? "" : " ") + item.cert->certNo;
    return text;
}

}  // namespace

TEST(CollectAlerts, BoundsAreInclusiveAndTheOrderIsTheSelectionSorts) {
    CrewManager manager("unused-crew.txt", "unused-cert.txt");
    fillRegister(manager);
    struct Case {
        int maxDays;
        int minDays;
        const char* expected;
    };
    // The upper bound comes first. Equal days have no fixed order: with {100000, -100000} X1 comes
    // ahead of Y6, while with {30, 0} the exchange that brings Y7 to second place moves X1 to the
    // end, behind Y6. In {4, 6} the bounds are crossed, so not even the 5-day certificates match.
    const Case cases[] = {
        {-1, -100000, "Y3 X2"},
        {30, 0, "X3 Y7 Y6 X1 Y1"},
        {90, 0, "X3 Y7 Y6 X1 Y1 Y2 Y4"},
        {100000, -100000, "Y3 X2 X3 Y7 X1 Y6 Y1 Y2 Y4 Y5"},
        {30, -100000, "Y3 X2 X3 Y7 X1 Y6 Y1"},
        {90, -100000, "Y3 X2 X3 Y7 X1 Y6 Y1 Y2 Y4"},
        // Collected X1 (5), Y6 (5), Y7 (1): the exchange carries X1 behind Y6.
        {5, 1, "Y7 Y6 X1"},
        {0, 0, "X3"},
        {-1, 0, ""},
        {4, 6, ""},
        {-100000, 100000, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(numbers(manager.collectAlerts(c.maxDays, c.minDays)), c.expected)
            << c.maxDays << ", " << c.minDays;
    }
}

TEST(CollectAlerts, ItemsCarryHolderAndRemainingDays) {
    CrewManager manager("unused-crew.txt", "unused-cert.txt");
    fillRegister(manager);
    const std::vector<AlertItem> items = manager.collectAlerts(100000, -100000);
    ASSERT_EQ(items.size(), 10u);
    EXPECT_EQ(items[0].crew->id, "Y");
    // Y3 comes first with its 1900 expiry, which is still within the lower bound of -100000 days,
    // some 273 years back.
    EXPECT_EQ(items[0].days, Date().toDays() - Date::today().toDays());
    EXPECT_EQ(items[1].crew->id, "X");
    EXPECT_EQ(items[1].days, -1);
    EXPECT_EQ(items[9].days, 91);
    for (const AlertItem& item : items) {
        EXPECT_EQ(item.days, item.cert->remainDays()) << item.cert->certNo;
        EXPECT_EQ(item.crew->id, item.cert->crewId);
    }
}

TEST(CollectAlerts, EmptyRegisterGivesEmptyList) {
    CrewManager manager("unused-crew.txt", "unused-cert.txt");
    EXPECT_TRUE(manager.collectAlerts(100000, -100000).empty());
    manager.crews.push_back(new Crew("Z", "丙", "男", Date(), "水手", "3"));
    EXPECT_TRUE(manager.collectAlerts(100000, -100000).empty());
}
