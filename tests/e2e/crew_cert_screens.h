#pragma once

// What the crew and certificate screens share in their tests: the two menus as the program
// draws them, and the cutting of one choice's output out of a whole run.

#include <sys/stat.h>

#include <string>

#include "harness.h"

inline std::string titleBlock(const std::string& title) {
    const std::string rule(72, '=');
    return rule + "\n  " + title + "\n" + rule + "\n";
}

inline const std::string kMenuRule = std::string(72, '-') + "\n";
inline const std::string kTableRule = std::string(78, '-') + "\n";

inline const std::string kCrewMenu = titleBlock("船员档案管理") +
                                     "  1. 浏览全部船员\n"
                                     "  2. 按工号 / 姓名查找\n"
                                     "  3. 新增船员\n"
                                     "  4. 修改船员信息\n"
                                     "  5. 删除船员\n"
                                     "  0. 返回主菜单\n" +
                                     kMenuRule + "请选择：";

inline const std::string kCertMenu = titleBlock("证书管理") +
                                     "  1. 查看某船员的全部证书\n"
                                     "  2. 新增证书\n"
                                     "  3. 修改证书\n"
                                     "  4. 删除证书\n"
                                     "  0. 返回主菜单\n" +
                                     kMenuRule + "请选择：";

inline const std::string kCrewHeader =
    "工号    姓名      性别  出生日期      职务            电话          证书数  已过期\n" +
    kTableRule;

inline const std::string kCertHeader =
    "证书编号      工号    类别          发证日期    到期日期    剩余  状态\n" + kTableRule;

// What the n-th choice made in the menu wrote, up to the menu drawn again after it.
inline std::string choiceOutput(const std::string& out, const std::string& menu, int n = 1) {
    return before(after(out, menu, n), menu);
}

// Main-menu choice 1 or 2, then the given lines in that menu; the input then ends, which
// leaves every menu.
inline std::string crewInput(const std::string& lines) {
    return std::string(kAdminLogin) + "1\n" + lines;
}
inline std::string certInput(const std::string& lines) {
    return std::string(kAdminLogin) + "2\n" + lines;
}

// The crew list of a run's first crew-menu choice, which the input makes choice 1.
inline std::string listedCrews(const Workdir& dir) {
    return choiceOutput(dir.run(crewInput("1\n")).out, kCrewMenu);
}

// One crew member's certificate screen, as a fresh run shows it.
inline std::string listedCerts(const Workdir& dir, const std::string& crewId) {
    return choiceOutput(dir.run(certInput("1\n" + crewId + "\n")).out, kCertMenu);
}

// The file's identity on disk: a save puts a new file in its place, so it changes.
inline ino_t inodeOf(const Workdir& dir, const std::string& name) {
    struct stat st;
    return stat((dir.path + "/" + name).c_str(), &st) == 0 ? st.st_ino : 0;
}
