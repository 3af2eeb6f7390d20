/*
 * Builds one line of text from a recorded file failure and writes it to standard error. The line
 * joins a phrase for the step and file, a short phrase for the kind of problem and, when there is
 * an error number, the system's own text in brackets.
 */
#include "console/cause_line.h"

#include <iostream>

#include "platform/terminal.h"

namespace {

// The step, said of the file: "写入 cert.txt 时".
std::string stepOf(FileStep step, const std::string& file) {
    switch (step) {
        case FileStep::create:
            return "创建 " + file + " 的新文件时";
        case FileStep::write:
            return "写入 " + file + " 时";
        case FileStep::sync:
            return "将 " + file + " 存入磁盘时";
        case FileStep::rename:
            return "替换 " + file + " 时";
        case FileStep::append:
            return "打开 " + file + " 以追加时";
        case FileStep::open:
            return "打开 " + file + " 时";
        case FileStep::lock:
            return "锁定 " + file + " 时";
        case FileStep::none:
            break;
    }
    // With no phrase for the step, the file name and a blank remain, so the problem still reads on
    // from it, as in "cert.txt 磁盘已满".
    return file + " ";
}

const char* problemText(FileProblem problem) {
    switch (problem) {
        case FileProblem::diskFull:
            return "磁盘已满";
        case FileProblem::tooLarge:
            return "文件超过大小限制";
        case FileProblem::quota:
            return "超出磁盘配额";
        case FileProblem::denied:
            return "没有权限";
        case FileProblem::readOnly:
            return "磁盘只读";
        case FileProblem::busy:
            return "文件被占用";
        case FileProblem::missing:
            return "文件不存在";
        case FileProblem::other:
            break;
    }
    return "出错";
}

}  // namespace

std::string causeLine(const FileFailure& cause) {
    if (!cause.happened()) return {};
    std::string line =
        "  原因：" + stepOf(cause.step, cause.file) + problemText(problemOf(cause.error));
    // Error number 0 has no system reason to quote, so the brackets are left out.
    if (cause.error != 0) line += "（" + systemErrorText(cause.error) + "）";
    return line + "。\n";
}

void sayCause(const FileFailure& cause) {
    const std::string line = causeLine(cause);
    if (line.empty()) return;
    // Comes before the terminal check, so pending output is flushed even when the cause line is
    // then withheld.
    std::cout.flush();
    if (!stderrApartFromStdout()) return;
    std::cerr << line << std::flush;
}
