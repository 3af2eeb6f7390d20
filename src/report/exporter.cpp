#include "report/exporter.h"

#include <cstdio>

#include "platform/file_names.h"
#include "platform/files.h"
#include "storage/shared_folder.h"

namespace {

// A report may be read by whoever may read the register it comes from, and no one else.
FileOwnership ownership() { return reportOwnership("crew.txt", "cert.txt"); }

}  // namespace

std::string timeStampOf(const LocalTime& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02d_%02d%02d%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return text;
}

std::string nowTextOf(const LocalTime& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

std::string timeStamp() { return timeStampOf(localNow()); }

std::string nowText() { return nowTextOf(localNow()); }

std::string Exporter::fileName(const std::string& prefix) {
    return prefix + "_" + timeStamp() + ".txt";
}

bool Exporter::saveLines(const std::vector<std::string>& lines, const std::string& name) {
    // Reports keep CR LF line ends whatever the system's own text files use.
    size_t size = 0;
    for (const std::string& line : lines) size += line.size() + 2;
    std::string content;
    content.reserve(size);
    for (const std::string& line : lines) {
        content += line;
        content += "\r\n";
    }
    // The name stays GBK on the screen; the file gets it in the file system's own encoding.
    StagedFile file;
    return file.open(fileNameFromGbk(name), ownership(), StagedFile::replaceName) &&
           file.write(content.data(), content.size()) && file.finish() && file.commit();
}

ReportFile::ReportFile(const std::string& name)
    : writer_(file_),
      opened_(file_.open(fileNameFromGbk(name), ownership(), StagedFile::replaceName)) {}

void ReportFile::line(std::initializer_list<std::string_view> fields) {
    bool first = true;
    for (std::string_view field : fields) {
        if (!first) writer_.append("\t", 1);
        writer_.append(field.data(), field.size());
        first = false;
    }
    writer_.append("\r\n", 2);
}

bool ReportFile::close() { return opened_ && writer_.flush() && file_.finish() && file_.commit(); }
