// Data files no save would write: huge lines, NUL bytes, bytes that are not GBK, endless
// fields, one staff number on thousands of lines. Each must load without a crash, keep what it
// can byte for byte, and print its load time beside that of a quarter of it.

#include <gtest/gtest.h>
#include <time.h>

#include <cstdio>
#include <functional>
#include <string>

#include "auth/auth_manager.h"
#include "model/certificate.h"
#include "model/crew_manager.h"
#include "temp_dir.h"

using namespace std::string_literals;

namespace {

double seconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Loaded {
    size_t crews = 0;
    size_t certs = 0;
    size_t firstCrewCerts = 0;
    double seconds = 0;
    std::string savedCrew;
    std::string savedCert;
};

Loaded loadAndSave(const std::string& crew, const std::string& cert) {
    TempDir dir;
    dir.write("crew.txt", crew);
    dir.write("cert.txt", cert);
    Loaded result;
    {
        CrewManager manager(dir.file("crew.txt"), dir.file("cert.txt"));
        const double start = seconds();
        EXPECT_TRUE(manager.load());
        result.seconds = seconds() - start;
        result.crews = manager.crews.size();
        for (const Crew* c : manager.crews) result.certs += c->certs.size();
        if (!manager.crews.empty()) result.firstCrewCerts = manager.crews[0]->certs.size();
        EXPECT_TRUE(manager.save());
    }
    result.savedCrew = dir.read("crew.txt");
    result.savedCert = dir.read("cert.txt");
    return result;
}

const std::string kCrew = "C001\t甲\t男\t1985-04-12\t船长\t139\n";
const std::string kCert = "H001\tC001\t2\t健康证\t2024-05-01\t2026-04-30\t局\t院\t合格\n";

struct HostileCase {
    const char* name;
    // Builds the two files at a size scaled by n.
    std::function<std::pair<std::string, std::string>(size_t n)> make;
    size_t n;  // the scale that gives the size named in the case
    size_t crews;
    size_t certs;
    size_t firstCrewCerts;
    bool savedAsRead;  // saving what was loaded gives back the same bytes
};

}  // namespace

TEST(HostileFiles, LoadWithoutCrashKeepingWhatItCan) {
    const HostileCase cases[] = {
        {"a 10 MB line without tabs, then a good line",
         [](size_t n) {
             return std::make_pair(std::string(n, 'x') + "\n" + kCrew,
                                   std::string(n, 'y') + "\n" + kCert);
         },
         10 << 20, 1, 1, 1, false},
        {"a 10 MB name",
         [](size_t n) {
             return std::make_pair("C001\t" + std::string(n, 'N') + "\t男\t1985-04-12\t船长\t139\n",
                                   "H001\tC001\t2\t" + std::string(n, 'M') +
                                       "\t2024-05-01\t2026-04-30\t局\t院\t合格\n");
         },
         10 << 20, 1, 1, 1, true},
        {"NUL bytes inside and between fields",
         [](size_t n) {
             std::string crew, cert;
             for (size_t i = 0; i < n; ++i) {
                 const std::string id = "C\0"s + std::to_string(i);
                 crew += id + "\t\0甲\t男\t1985-04-12\t船\0长\t1\0\n"s;
                 cert += "H\0"s + std::to_string(i) + "\t" + id +
                         "\t2\t健\0康证\t2024-05-01\t2026-04-30\t\0\t院\t合格\n"s;
             }
             return std::make_pair(crew, cert);
         },
         20000, 20000, 20000, 1, true},
        {"bytes that are not GBK",
         [](size_t n) {
             std::string crew, cert;
             for (size_t i = 0; i < n; ++i) {
                 const std::string id = "\x81" + std::to_string(i) + "\xff";
                 crew += id + "\t\x80\x81\t\xfe\t1985-04-12\t\x81\t\xff\x81\n";
                 cert += "\xa1" + std::to_string(i) + "\t" + id +
                         "\t3\t\x81\t2020-01-01\t2030-01-01\t\x81\t\xff\t\n";
             }
             return std::make_pair(crew, cert);
         },
         20000, 20000, 20000, 1, true},
        {"100,000 fields on a line",
         [](size_t n) {
             std::string tail;
             for (size_t i = 0; i < n; ++i) tail += "\tf";
             return std::make_pair("C001\t甲\t男\t1985-04-12\t船长\t139" + tail + "\n",
                                   kCert.substr(0, kCert.size() - 1) + tail + "\n");
         },
         100000, 1, 1, 1, false},
        {"one staff number on 10,000 crew lines, each with a certificate",
         [](size_t n) {
             std::string crew, cert;
             for (size_t i = 0; i < n; ++i) {
                 crew += kCrew;
                 cert += "H" + std::to_string(i) + kCert.substr(4);
             }
             return std::make_pair(crew, cert);
         },
         10000, 10000, 10000, 10000, false},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The file at the named size, and at a quarter of it for the growth of the time.
        const auto [crew, cert] = c.make(c.n);
        const Loaded full = loadAndSave(crew, cert);
        EXPECT_EQ(full.crews, c.crews);
        EXPECT_EQ(full.certs, c.certs);
        EXPECT_EQ(full.firstCrewCerts, c.firstCrewCerts);
        if (c.savedAsRead) {
            EXPECT_TRUE(full.savedCrew == crew) << "crew.txt changed by a round trip";
            EXPECT_TRUE(full.savedCert == cert) << "cert.txt changed by a round trip";
        }
        // The time of a quarter of the file is printed beside the whole, for a reader to see
        // the load grow with the size (four times, not sixteen); the machine is shared, so it
        // is a figure to read, not a bound to assert.
        const auto [smallCrew, smallCert] = c.make(c.n / 4);
        const double quarter = loadAndSave(smallCrew, smallCert).seconds;
        std::printf("%-66s quarter %.3f s, full %.3f s\n", c.name, quarter, full.seconds);
    }
}
