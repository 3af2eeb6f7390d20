// brevinor restore KEY brings back only a record the register's own files could hold, on
// either store: journal.txt (or the database's history) may hold lines another clerk wrote by
// hand, or lines from another register's journal.

#include <gtest/gtest.h>

#include <string>

#include "database_store.h"
#include "harness.h"

namespace {

// A deletion's journal line with the record's fields as given (joined by tabs, no line end).
std::string deletion(const std::string& action, const std::string& key, const std::string& fields) {
    // Five parts joined by tabs: time, account, action, key and the record. The key is given apart
    // from the record so that a case can make the two disagree.
    return "2026-01-02 03:04:05\tadmin\t" + action + "\t" + key + "\t" + fields + "\n";
}

// Expects a line that ends in dataLineEnd(), as crewLine and certLine build them; the length is
// cut without looking at the bytes.
std::string withoutLineEnd(const std::string& line) {
    return line.substr(0, line.size() - dataLineEnd().size());
}

// Runs each test against both stores. The test server is asked for in SetUp, before a test body
// builds its StoreDir.
class RestoreCheck : public ::testing::TestWithParam<StoreKind> {
  protected:
    void SetUp() override {
        if (GetParam() == StoreKind::database) SKIP_WITHOUT_TEST_SERVER();
    }
};

// What the store holds: the data files whole, or the database's rows counted.
std::string stored(const StoreDir& store) {
    // File names and contents are joined, so a changed byte, an added journal line or a new file
    // all show up in the comparison.
    if (!store.database) {
        std::string all;
        for (const auto& [name, content] : store.dir.files()) all += name + ":" + content;
        return all;
    }
    // Certificates and journal lines are only counted; crew members are also compared by number,
    // name and birth date. string_agg over no rows gives NULL, which would turn the whole joined
    // text into NULL, so the store needs at least one crew member.
    return store.database->query(
        "SELECT (SELECT count(*) FROM brevinor.crew) || ' ' || "
        "(SELECT count(*) FROM brevinor.certificate) || ' ' || "
        "(SELECT count(*) FROM brevinor.journal) || ' ' || "
        "(SELECT string_agg(staff_no || name || birth_date, ',' ORDER BY staff_no) "
        " FROM brevinor.crew)");
}

}  // namespace

// The register holds C001 and A1, and each case adds a journal whose deletion is wrong in one way.
// The restore must name that reason, exit with 1 and leave the store as it was.
TEST_P(RestoreCheck, AForgedOrForeignRecordIsRefusedAndNothingChanges) {
    const std::string c001 =
        withoutLineEnd(crewLine("C001", "船员甲", "男", "1985-04-12", "船长", "139-01"));
    const std::string a1 = withoutLineEnd(certLine("A1", "C001", 1, "船长适任证书", "2020-01-01",
                                                   "2030-01-01", "局", "船长", "远洋"));
    // Only the birth date and name vary; the other fields stay valid, so a refusal can come only
    // from the field under test.
    const auto crew = [](const std::string& birth, const std::string& name) {
        return withoutLineEnd(crewLine("C009", name, "男", birth, "水手", "1"));
    };
    // Builds all nine fields. The kind is text so that a case can pass 4, and an empty extra2
    // still leaves its tab, which keeps the ninth field present.
    const auto cert = [](const std::string& no, const std::string& owner, const std::string& kind,
                         const std::string& issued, const std::string& issuer,
                         const std::string& extra2) {
        return no + "\t" + owner + "\t" + kind + "\t培训\t" + issued + "\t2030-01-01\t" + issuer +
               "\t消防\t" + extra2;
    };
    // In the first two cases the journal key matches the one asked for and only the record inside
    // names another number. The last case has a sound crew record followed by a certificate dated
    // 2024-02-30: the crew member must not come back without it, so the whole restore is refused.
    const struct {
        const char* what;
        const char* key;
        std::string journal;
        std::string shown;  // after "  无法恢复："
    } cases[] = {
        {"a crew line naming another staff number", "C009", deletion("删除船员", "C009", c001),
         "记录中的工号 C001 不是 C009。"},
        {"a certificate line naming another certificate", "Z9", deletion("删除证书", "Z9", a1),
         "记录中的证书编号 A1 不是 Z9。"},
        {"a birth date that is no day", "C009",
         deletion("删除船员", "C009", crew("2024-13-45", "甲")), "日期 2024-13-45 无效。"},
        {"an issue date that is no day", "Z1",
         deletion("删除证书", "Z1", cert("Z1", "C001", "3", "2024-13-45", "局", "")),
         "日期 2024-13-45 无效。"},
        {"ESC in a name", "C009", deletion("删除船员", "C009", crew("1990-01-02", "甲\x1b[2J")),
         "记录中有控制字符。"},
        {"BEL in an issuer", "Z1",
         deletion("删除证书", "Z1", cert("Z1", "C001", "3", "2024-01-01", "局\a", "")),
         "记录中有控制字符。"},
        {"a crew line with a field too many", "C009",
         deletion("删除船员", "C009", crew("1990-01-02", "甲") + "\t多"),
         "记录有 7 项，应为 6 项。"},
        {"a certificate line with a field too few", "Z1",
         deletion("删除证书", "Z1", "Z1\tC001\t3\t培训\t2024-01-01\t2030-01-01\t局\t消防"),
         "记录有 8 项，应为 9 项。"},
        {"an unknown kind", "Z1",
         deletion("删除证书", "Z1", cert("Z1", "C001", "4", "2024-01-01", "局", "")),
         "证书类别 4 不是 1、2 或 3。"},
        {"a training certificate with a ninth field", "Z1",
         deletion("删除证书", "Z1", cert("Z1", "C001", "3", "2024-01-01", "局", "附加")),
         "培训合格证的第 9 项应为空。"},
        {"an owner no one has", "Z1",
         deletion("删除证书", "Z1", cert("Z1", "C008", "3", "2024-01-01", "局", "")),
         "未找到证书所属的船员 C008。"},
        {"a crew member whose certificate after them is forged", "C009",
         deletion("删除船员", "C009", crew("1990-01-02", "甲")) +
             deletion("删除证书", "Z1", cert("Z1", "C009", "3", "2024-02-30", "局", "")),
         "日期 2024-02-30 无效。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StoreDir store(GetParam(), {{"user.txt", standardUsers()},
                                    {"crew.txt", c001 + dataLineEnd()},
                                    {"cert.txt", a1 + dataLineEnd()},
                                    {"journal.txt", c.journal}});
        // Taken once the store is filled, so the comparison below covers only what the restore
        // did.
        const std::string before = stored(store);
        RunOptions options;
        options.args = {"restore", c.key};
        options.separateErr = true;
        const RunResult r = store.run(kAdminLogin, options);
        // Both prompts stand on one line because the piped answers are not echoed.
        EXPECT_EQ(r.out, "账号：密码：  无法恢复：" + c.shown + "\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(stored(store), before);
    }
}

// Restoring checks that a record can be held and read back, not that a dialogue would accept it
// today; otherwise older records could be deleted but never brought back.
TEST_P(RestoreCheck, ARecordThatBreaksAKindsContentRulesComesBackAsItWas) {
    // Five years and not 合格: no dialogue takes this health certificate, but the register held it.
    const std::string h9 = withoutLineEnd(
        certLine("H9", "C001", 2, "健康证", "2020-01-01", "2025-01-01", "局", "某医院", "不合格"));
    // C001 must be in the register, since a certificate whose owner is missing is refused.
    StoreDir store(GetParam(),
                   {{"user.txt", standardUsers()},
                    {"crew.txt", crewLine("C001", "船员甲", "男", "1985-04-12", "船长", "139-01")},
                    {"cert.txt", ""},
                    {"journal.txt", deletion("删除证书", "H9", h9)}});
    RunOptions options;
    options.args = {"restore", "H9"};
    options.separateErr = true;
    const RunResult r = store.run(kAdminLogin, options);
    EXPECT_EQ(r.out, "账号：密码：  已恢复证书 H9。\n");
    EXPECT_EQ(r.status, 0);
    RunOptions history;
    history.args = {"history", "H9"};
    // History takes no login, hence the empty input. The restore appears there as an addition,
    // with the last two fields labelled as a health certificate's.
    EXPECT_NE(store.run("", history)
                  .out.find("新增：证书编号：H9  工号：C001  类别：2  证书名称："
                            "健康证  发证日期：2020-01-01  到期日期：2025-01-"
                            "01  签发机关：局  体检机构：某医院  体检结论：不合格"),
              std::string::npos);
}

// The name generator's result becomes part of the test name, so it has to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Stores, RestoreCheck,
                         ::testing::Values(StoreKind::files, StoreKind::database),
                         [](const auto& info) { return storeName(info.param); });
