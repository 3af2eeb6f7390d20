#include "model/restore_check.h"

#include <gtest/gtest.h>

// A recorded record is split as the data files' reader splits a line, then held to what those
// files could hold; the e2e tests run the usual forgeries through both stores.
TEST(RestoreCheck, RecordedFieldsAreSplitAsADataLineAndCheckedExactly) {
    const struct {
        Change::Kind kind;
        const char* key;
        const char* record;
        const char* problem;  // empty: it can come back
    } cases[] = {
        {Change::addCrew, "C1", "C1\t甲\t男\t1990-01-02\t水手\t", ""},
        // Blanks around a field go, as the reader drops them; a line without a tab splits at
        // blanks, as a hand-written line of crew.txt does.
        {Change::addCrew, "C1", " C1 \t甲\t男\t1990-01-02\t水手\t1", ""},
        {Change::addCrew, "C1", "C1 甲 男 1990-01-02 水手 1", ""},
        {Change::addCrew, "C1", "C1\t甲\t男\t1990-1-2\t水手\t1", "日期 1990-1-2 无效。"},
        {Change::addCrew, "C1", "\t甲\t男\t1990-01-02\t水手\t1", "记录中的工号为空。"},
        {Change::addCrew, "C1", "C1\t甲\x7f\t男\t1990-01-02\t水手\t1", "记录中有控制字符。"},
        {Change::addCert, "A1", "A1\tC1\t1\t证\t2020-01-01\t2030-01-01\t局\t船长\t远洋", ""},
        {Change::addCert, "A1", "A1\tC1\t01\t证\t2020-01-01\t2030-01-01\t局\t船长\t远洋",
         "证书类别 01 不是 1、2 或 3。"},
        {Change::addCert, "A1", "A1\tC1\t2\t证\t2020-01-01\t2030-02-30\t局\t医院\t",
         "日期 2030-02-30 无效。"},
        {Change::addCert, "T1", "T1\tC1\t3\t证\t2020-01-01\t2030-01-01\t局\t消防\t", ""},
        {Change::addCert, "T1", "T1\tC1\t3\t证\t2020-01-01\t2030-01-01\t局\t消防",
         "记录有 8 项，应为 9 项。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(recordedRecordProblem(c.kind, c.key, recordedFields(c.record)), c.problem);
    }
}
