// Writes a synthetic register for the benchmark into a directory: crew.txt, cert.txt and a
// user.txt with the account bench / benchpw (administrator).
//
//   make_register DIR [CREW [CERTS]]      defaults: 100000 crew members, 1000000 certificates
//
// Names, ranks and the other texts are GBK like the program's own data. Expiry dates lie from
// about two years before today to four years after it, so every status word occurs. The
// content depends only on the counts and today's date.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "auth/password.h"
#include "model/date.h"

namespace {

// The bench account's token carries a low iteration count: the benchmark times the register,
// not the password hash (and the driver subtracts a start on an empty register anyway).
constexpr int kBenchIterations = 1000;

const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周",
                                 "徐", "孙", "马", "朱", "胡", "郭", "何", "高", "林", "罗"};
const char* const kGiven[] = {"伟", "芳", "娜", "敏", "静", "强",   "磊",   "军",   "洋",   "勇",
                              "艳", "杰", "涛", "明", "超", "秀英", "海波", "志刚", "建国", "晓东"};
const char* const kRanks[] = {"船长",   "大副",   "二副",   "三副",   "轮机长", "大管轮",
                              "二管轮", "三管轮", "电机员", "水手长", "水手",   "机工"};
const char* const kShipTypes[] = {"远洋", "沿海", "内河"};
const char* const kIssuers[] = {"上海海事局", "天津海事局", "广东海事局",
                                "辽宁海事局", "浙江海事局", "山东海事局"};
const char* const kClinics[] = {"上海海员医院", "天津港口医院", "广州海员体检中心"};
const char* const kCourses[] = {"基本安全", "精通救生艇筏", "高级消防", "精通急救", "保安意识"};

template <typename T, size_t N>
constexpr size_t countOf(T (&)[N]) {
    return N;
}

// A fixed sequence, so two runs with the same counts write the same register on the same day.
unsigned long long state = 0x9E3779B97F4A7C15ULL;
unsigned next(unsigned bound) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<unsigned>(state % bound);
}

bool writeAll(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && ok;
}

bool flushTo(std::FILE* file, std::string& buffer) {
    const bool ok = std::fwrite(buffer.data(), 1, buffer.size(), file) == buffer.size();
    buffer.clear();
    return ok;
}

std::string staffNumber(long long index) {
    char text[32];
    std::snprintf(text, sizeof text, "C%07lld", index + 1);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_register DIR [CREW [CERTS]]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const long long crewCount = argc > 2 ? std::atoll(argv[2]) : 100000;
    const long long certCount = argc > 3 ? std::atoll(argv[3]) : 1000000;
    if (crewCount < 1 || certCount < 0) {
        std::fprintf(stderr, "make_register: need at least one crew member\n");
        return 2;
    }
    const int today = Date::today().toDays();

    std::FILE* crewFile = std::fopen((dir + "/crew.txt").c_str(), "wb");
    std::FILE* certFile = std::fopen((dir + "/cert.txt").c_str(), "wb");
    if (crewFile == nullptr || certFile == nullptr) {
        std::fprintf(stderr, "make_register: cannot write into %s\n", dir.c_str());
        return 1;
    }
    std::string crewText;
    std::string certText;
    bool ok = true;
    long long certNo = 0;
    for (long long i = 0; i < crewCount; ++i) {
        const std::string id = staffNumber(i);
        const char* rank = kRanks[next(countOf(kRanks))];
        char phone[16];
        std::snprintf(phone, sizeof phone, "13%09u", next(1000000000));
        crewText += id + "\t" + kSurnames[next(countOf(kSurnames))] +
                    kGiven[next(countOf(kGiven))] + "\t" + (next(5) == 0 ? "女" : "男") + "\t" +
                    Date::fromDays(today - 8000 - static_cast<int>(next(12000))).toString() + "\t" +
                    rank + "\t" + phone + "\n";

        // The certificates are spread evenly over the crew members.
        const long long certsEnd = certCount * (i + 1) / crewCount;
        for (; certNo < certsEnd; ++certNo) {
            const int type = 1 + static_cast<int>(next(3));
            const int expiry = today - 730 + static_cast<int>(next(6 * 365));
            const int validity = type == 2 ? 365 + static_cast<int>(next(366)) : 1825;
            char number[32];
            std::snprintf(number, sizeof number, "%c%08lld", "ZJP"[type - 1], certNo + 1);
            std::string name;
            std::string extra1;
            std::string extra2;
            if (type == 1) {
                name = std::string(rank) + "适任证书";
                extra1 = rank;
                extra2 = kShipTypes[next(countOf(kShipTypes))];
            } else if (type == 2) {
                name = "健康证";
                extra1 = kClinics[next(countOf(kClinics))];
                extra2 = "合格";
            } else {
                extra1 = kCourses[next(countOf(kCourses))];
                name = extra1 + "培训合格证";
            }
            certText += std::string(number) + "\t" + id + "\t" + std::to_string(type) + "\t" +
                        name + "\t" + Date::fromDays(expiry - validity).toString() + "\t" +
                        Date::fromDays(expiry).toString() + "\t" +
                        kIssuers[next(countOf(kIssuers))] + "\t" + extra1 + "\t" + extra2 + "\n";
            if (certText.size() >= (1 << 20)) ok = flushTo(certFile, certText) && ok;
        }
        if (crewText.size() >= (1 << 20)) ok = flushTo(crewFile, crewText) && ok;
    }
    ok = flushTo(crewFile, crewText) && ok;
    ok = flushTo(certFile, certText) && ok;
    ok = std::fclose(crewFile) == 0 && ok;
    ok = std::fclose(certFile) == 0 && ok;

    const std::string token = hashPassword("benchpw", kBenchIterations);
    ok = !token.empty() && writeAll(dir + "/user.txt", "bench\t" + token + "\t1\n") && ok;
    if (!ok) {
        std::fprintf(stderr, "make_register: writing %s failed\n", dir.c_str());
        return 1;
    }
    std::printf("%s: %lld crew members, %lld certificates\n", dir.c_str(), crewCount, certCount);
    return 0;
}
