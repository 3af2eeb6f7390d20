#include "transfer/sheet_file.h"

#include <algorithm>
#include <cstring>

#include "platform/encoding.h"

namespace {

// A part of a megabyte or so: large enough that reading and converting it cost little per
// byte, small enough to stay in the processor's caches from the read to the check.
constexpr size_t kBlock = size_t(1) << 20;

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

}  // namespace

void dropTextBefore(SheetText& text, size_t from) {
    if (from == 0) return;
    text.gbk.erase(0, from);
    const auto kept = std::lower_bound(text.unmapped.begin(), text.unmapped.end(), from);
    text.unmapped.erase(text.unmapped.begin(), kept);
    for (size_t& at : text.unmapped) at -= from;
}

OpenResult SheetFile::open(const std::string& path) {
    // The first pass: the lines counted and, for a file without the mark, whether it is UTF-8
    // throughout. The file is valid exactly when each stretch of whole characters is: a block
    // is checked up to its last whole character, and the few bytes after it go with the next.
    InputFile counted;
    const OpenResult opened = counted.open(path);
    if (opened != OpenResult::ok) return opened;
    // The bytes of a character the last block cut, then a block: the first `held` bytes of
    // the buffer.
    std::string buffer;
    size_t held = 0;
    bool valid = true;
    bool first = true;
    for (;;) {
        if (buffer.size() < held + kBlock) buffer.resize(held + kBlock);
        const long long n = counted.read(buffer.data() + held, kBlock);
        if (n < 0) return OpenResult::unreadable;
        const size_t size = held;
        held += static_cast<size_t>(n);
        const std::string_view bytes(buffer.data(), held);
        if (first) {
            kind_ = fileKindOf(bytes);
            if (kind_ != FileKind::text) return OpenResult::ok;
            marked_ = bytes.starts_with(kUtf8Mark);
            first = false;
        }
        lineEnds_ += ::lineEnds(bytes.substr(size));
        // The stretch up to the last whole character is checked and dropped; at the end, all.
        const size_t stretch = n == 0 ? held : utf8Cut(bytes);
        if (valid && !marked_ && stretch > 0) valid = isUtf8(bytes.substr(0, stretch));
        if (n == 0) break;
        std::memmove(buffer.data(), buffer.data() + stretch, held - stretch);
        held -= stretch;
    }
    utf8_ = marked_ || valid;
    return file_.open(path);
}

bool SheetFile::readBlock() {
    const size_t size = raw_.size();
    raw_.resize(size + kBlock);
    const long long n = file_.read(raw_.data() + size, kBlock);
    raw_.resize(size + static_cast<size_t>(n < 0 ? 0 : n));
    if (n < 0) failed_ = true;
    if (n <= 0) ended_ = true;
    return n > 0;
}

bool SheetFile::more(SheetText& text, size_t keepFrom) {
    dropTextBefore(text, keepFrom);
    if (kind_ != FileKind::text) return false;
    // At least as much as is kept: a record that runs on for several parts is then read again
    // only a bounded number of times (and the reader stops at one past its limit).
    const size_t wanted = std::max(kBlock, text.gbk.size());
    while (!ended_ && raw_.size() < wanted) readBlock();
    if (failed_) return false;
    // Whole lines, or for a line longer than the part whole characters: a UTF-8 character is
    // converted whole or not at all.
    size_t cut = raw_.size();
    if (!ended_) {
        const size_t lf = raw_.rfind('\n');
        cut = lf != std::string::npos ? lf + 1 : utf8_ ? utf8Cut(raw_) : raw_.size();
    }
    if (cut == 0) return false;
    // The part's lines change places with the start of the line after them rather than being
    // copied: the buffers go round, and none is made anew.
    part_.assign(raw_, cut, std::string::npos);
    raw_.swap(part_);
    part_.resize(cut);
    const size_t from = first_ && marked_ ? kUtf8Mark.size() : 0;
    first_ = false;
    if (utf8_) {
        std::vector<size_t> unmapped;
        gbkFromUtf8MarkedInPlace(part_, from, unmapped);
        for (size_t at : unmapped) text.unmapped.push_back(text.gbk.size() + at);
    } else {
        part_.erase(0, from);
    }
    if (text.gbk.empty()) {
        text.gbk.swap(part_);
    } else {
        text.gbk += part_;
    }
    return true;
}
