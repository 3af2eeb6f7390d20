/*
 * Finds a sheet's columns in a file by their header names, so their order in the file is free.
 * mapColumns looks each trimmed header up in the sheet's name list, notes its index there, and
 * then lists the required columns that no header filled.
 */
#include "transfer/sheet_columns.h"

#include <algorithm>

namespace {

std::string_view trimmedName(std::string_view name) {
    const size_t first = name.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return name.substr(first, name.find_last_not_of(" \t") - first + 1);
}

bool mayBeMissing(Sheet sheet, int column) {
    // Compares by order: a column placed from dutyColumn on in CertColumn becomes optional.
    return sheet == Sheet::certs && (column == certNameColumn || column >= dutyColumn);
}

}  // namespace

// The names must stay in the order of CrewColumn and CertColumn, since a name's index here is its
// column number.
const std::vector<const char*>& columnNames(Sheet sheet) {
    static const std::vector<const char*> crew = {"工号",     "姓名", "性别",
                                                  "出生日期", "职务", "联系电话"};
    static const std::vector<const char*> certs = {"证书编号", "工号",     "类别",     "证书名称",
                                                   "发证日期", "到期日期", "签发机关", "职务",
                                                   "适用船型", "体检机构", "体检结论", "培训项目"};
    return sheet == Sheet::crew ? crew : certs;
}

const std::vector<const char*>& certReportColumns() {
    static const std::vector<const char*> names = {"类别名称", "剩余天数", "状态"};
    return names;
}

ColumnMap mapColumns(Sheet sheet, const std::vector<std::string_view>& header) {
    const std::vector<const char*>& names = columnNames(sheet);
    ColumnMap map;
    map.position.assign(names.size(), -1);
    for (size_t i = 0; i < header.size(); ++i) {
        const std::string_view name = trimmedName(header[i]);
        const auto known = std::find(names.begin(), names.end(), name);
        if (known != names.end()) {
            int& position = map.position[static_cast<size_t>(known - names.begin())];
            if (position >= 0) {
                // The first field of a name keeps the column: with 工号 in fields 0 and 2, the
                // position stays 0 and the name is listed as repeated.
                map.repeated.emplace_back(name);
            } else {
                position = static_cast<int>(i);
            }
            continue;
        }
        const std::vector<const char*>& ours = certReportColumns();
        const bool reportColumn =
            sheet == Sheet::certs && std::find(ours.begin(), ours.end(), name) != ours.end();
        // Blank headers and, for certificates, the columns export adds are passed over without
        // being listed as unknown.
        if (!reportColumn && !name.empty()) map.unknown.emplace_back(name);
    }
    for (size_t column = 0; column < names.size(); ++column) {
        if (map.position[column] < 0 && !mayBeMissing(sheet, static_cast<int>(column))) {
            map.missing.emplace_back(names[column]);
        }
    }
    return map;
}
