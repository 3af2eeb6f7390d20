#include "platform/private_files.h"

#include "platform/file_system.h"

bool writePrivateFile(const std::string& path, const std::vector<std::string_view>& parts) {
    const std::string temp = path + ".tmp-" + std::to_string(currentProcessId());
    bool taken = false;
    long long handle = createExclusive(temp, taken);
    // A run killed while writing left its file; a later run with its process id takes it over.
    if (handle < 0 && taken && removeName(temp)) handle = createExclusive(temp, taken);
    if (handle < 0) return false;
    bool written = true;
    for (std::string_view part : parts) {
        written = written && writeAll(handle, part.data(), part.size());
    }
    written = closeHandle(handle) && written;
    if (written && replaceWith(temp, path)) return true;
    removeName(temp);
    return false;
}
