#include <errno.h>
#include <iconv.h>

#include "platform/text_encoding.h"

namespace {

// The bytes of the UTF-8 character at the start of the text. A character cut short counts as
// far as it goes, and a byte that begins no character counts alone, so that what follows is
// read anew.
size_t utf8CharWidth(std::string_view text) {
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    const size_t width = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
    size_t k = 1;
    while (k < width && k < text.size() && (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80) {
        ++k;
    }
    return k;
}

// Converts the whole input between two character sets. A character that does not convert
// becomes "?" (its position noted when asked) and the conversion goes on past it.
bool convert(const char* to, const char* from, std::string_view input,
             size_t (*skip)(std::string_view), std::string& out, std::vector<size_t>* unmapped) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    out.assign(input.size() + input.size() / 2 + 16, '\0');
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    size_t done = 0;
    while (inLeft > 0) {
        char* outPtr = out.data() + done;
        size_t outLeft = out.size() - done;
        const size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        done = static_cast<size_t>(outPtr - out.data());
        if (result != static_cast<size_t>(-1)) break;
        if (errno == E2BIG || outLeft == 0) {
            out.resize(out.size() * 2);
            continue;
        }
        // EILSEQ, or EINVAL for a character cut off at the end.
        const size_t width = skip(std::string_view(in, inLeft));
        if (unmapped) unmapped->push_back(done);
        out[done++] = '?';
        in += width;
        inLeft -= width;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    out.resize(done);
    return true;
}

size_t oneByte(std::string_view) { return 1; }

}  // namespace

std::string utf8ToGbk(std::string_view utf8, std::vector<size_t>& unmapped) {
    std::string out;
    if (convert("GBK", "UTF-8", utf8, utf8CharWidth, out, &unmapped)) return out;
    // No table at hand: only ASCII carries over.
    out.assign(utf8);
    for (size_t i = 0; i < out.size(); ++i) {
        if (static_cast<unsigned char>(out[i]) >= 0x80) {
            out[i] = '?';
            unmapped.push_back(i);
        }
    }
    return out;
}

std::string gbkToUtf8(std::string_view gbk) {
    std::string out;
    if (convert("UTF-8", "GBK", gbk, oneByte, out, nullptr)) return out;
    return std::string(gbk);
}
