#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

#include <cerrno>
#include <clocale>

#include "platform/encoding.h"

namespace {

// The character set of the locale the environment names. The program's own locale is put
// back afterwards: its texts are GBK bytes that no locale-dependent call may reinterpret.
bool localeIsUtf8() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = current ? current : "C";
    bool utf8 = false;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        const char* codeset = nl_langinfo(CODESET);
        utf8 = codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    return utf8;
}

// A GBK character is a lead byte 0x81 to 0xFE and a trail byte 0x40 to 0xFE but 0x7F.
bool isLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool isTrail(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

// Converts all of the text; an undecodable sequence is written as "?" when lossy, or ends the
// conversion with false otherwise.
bool convert(const char* to, const char* from, std::string_view text, std::string& out,
             bool lossy) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string result;
    std::string chunk(4096, '\0');
    std::string in(text);
    char* inPtr = in.data();
    size_t inLeft = in.size();
    bool whole = true;
    while (inLeft > 0) {
        char* outPtr = chunk.data();
        size_t outLeft = chunk.size();
        const size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        result.append(chunk.data(), chunk.size() - outLeft);
        if (done != static_cast<size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        if (!lossy) {
            whole = false;
            break;
        }
        // Not a character of the source: one "?" for a pair that looks like one, else a byte.
        const auto* bytes = reinterpret_cast<const unsigned char*>(inPtr);
        const size_t skip = inLeft > 1 && isLead(bytes[0]) && isTrail(bytes[1]) ? 2 : 1;
        result += '?';
        inPtr += skip;
        inLeft -= skip;
    }
    iconv_close(cd);
    if (!whole) return false;
    out = std::move(result);
    return true;
}

// Converts the whole input between two character sets. A character that does not convert
// becomes "?" (its position noted when asked) and the conversion goes on past it.
bool convertMarked(const char* to, const char* from, std::string_view input,
                   size_t (*skip)(std::string_view), std::string& out,
                   std::vector<size_t>* unmapped) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    out.resize(input.size() + 16);  // enough for GBK from UTF-8; more is made when needed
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

}  // namespace

bool systemUsesUtf8() { return localeIsUtf8(); }

std::string utf8FromGbk(std::string_view gbk) {
    std::string utf8;
    if (!convert("UTF-8", "GBK", gbk, utf8, true)) return std::string(gbk);
    return utf8;
}

bool gbkFromUtf8(std::string_view utf8, std::string& gbk) {
    return convert("GBK", "UTF-8", utf8, gbk, false);
}

bool utf8FromGbkExactly(std::string_view gbk, std::string& utf8) {
    return convert("UTF-8", "GBK", gbk, utf8, false);
}

std::string gbkFromUtf8Marked(std::string_view utf8, std::vector<size_t>& unmapped) {
    std::string out;
    if (convertMarked("GBK", "UTF-8", utf8, utf8CharWidth, out, &unmapped)) return out;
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
