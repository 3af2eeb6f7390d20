/*
 * Hands over a file's lines block by block, joining in carry a line that spans blocks. Each view
 * is valid only during its call, since the buffer and carry are reused.
 */
#include "model/line_reader.h"

#include <vector>

bool forEachLine(const std::string& path, const std::function<void(std::string_view)>& onLine) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    constexpr size_t kBlock = 1 << 20;
    std::vector<char> buffer(kBlock);
    std::string carry;  // the start of a line that runs past the end of a block
    for (;;) {
        const size_t got = std::fread(buffer.data(), 1, kBlock, file);
        if (got == 0) break;
        std::string_view block(buffer.data(), got);
        size_t start = 0;
        for (;;) {
            const size_t lf = block.find('\n', start);
            if (lf == std::string_view::npos) break;
            if (carry.empty()) {
                onLine(block.substr(start, lf - start));
            } else {
                carry.append(block.substr(start, lf - start));
                onLine(carry);
                carry.clear();
            }
            start = lf + 1;
        }
        // If one block ends in "cd" and the next starts with "ef\n", carry holds "cd" until the
        // line "cdef" is complete.
        carry.append(block.substr(start));
    }
    // A zero count means end or error, so ferror decides, before fclose.
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError) return false;
    if (!carry.empty()) onLine(carry);
    return true;
}
