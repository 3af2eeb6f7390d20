#include <gtest/gtest.h>

#include "harness.h"

namespace {

const std::string kAdminMenu =
    "------------------------------------------------------------------------\n"
    "  1. 船员档案管理\n"
    "  2. 证书管理\n"
    "  3. 到期预警\n"
    "  4. 查询与统计\n"
    "  5. 报表导出\n"
    "  6. 用户管理\n"
    "  0. 退出系统\n"
    "------------------------------------------------------------------------\n"
    "请选择：";

std::string titleBlock(const std::string& title) {
    const std::string rule(72, '=');
    return rule + "\n  " + title + "\n" + rule + "\n";
}

}  // namespace

TEST(Startup, MissingAccountFileEndsWithStatusOne) {
    Workdir dir;
    dir.write("crew.txt", "");
    const RunResult r = dir.run(kAdminLogin);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "无法打开用户数据文件 user.txt，程序退出。\n");
}

TEST(Startup, AdministratorSeesFiguresAndLeaves) {
    Workdir dir;
    dir.write("user.txt", standardUsers());
    dir.write("crew.txt", crewLine("C001", "船员甲", "男", "1985-04-12", "船长", "139-01"));
    dir.write("cert.txt",
              certLine("A1", "C001", 1, "适任证书", "2020-01-01", dayFromToday(-1), "局", "船长",
                       "远洋") +
                  certLine("A2", "C001", 1, "适任证书", "2020-01-01", dayFromToday(0), "局", "船长",
                           "远洋") +
                  certLine("A3", "C001", 3, "培训", "2020-01-01", dayFromToday(90), "局", "消防", "") +
                  certLine("A4", "C001", 3, "培训", "2020-01-01", dayFromToday(91), "局", "消防", ""));
    const RunResult r = dir.run(std::string(kAdminLogin) + "0\n");
    EXPECT_EQ(r.status, 0);
    const std::string expected =
        "\n" + titleBlock("用户登录") + "账号：密码：\n登录成功，欢迎您，admin（管理员）！\n" +
        titleBlock("Brevinor  V1.0") + "  当前用户：admin（管理员）    今天：" + dayFromToday(0) +
        "\n  船员 1 人 | 证书 4 本 | 已过期 1 本 | 90 天内到期 2 本\n" + kAdminMenu +
        "\n  感谢使用，再见！\n";
    EXPECT_EQ(r.out, expected);
}
