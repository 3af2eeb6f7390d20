#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <functional>

#include "platform/encoding.h"
#include "platform/memory.h"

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

// Long texts (a spreadsheet file of a million rows) convert through tables made once from
// iconv's own answers for every character, so they come out byte for byte as iconv converts
// them, at the speed of a table look-up. Both character sets are read character by character
// with no state, so a character converts the same alone as inside a text.
constexpr size_t kTableTextSize = size_t(64) << 10;

constexpr unsigned kLeadFirst = 0x81;
constexpr unsigned kTrailFirst = 0x40;
constexpr unsigned kTrails = 0xFF - kTrailFirst;  // 0x40 to 0xFE; 0x7F has no entry in use

// A character's bytes in the other set; size 0: it has no form there.
struct Converted {
    unsigned char size = 0;
    char bytes[3] = {};

    // The callers have checked that the form fits; the copy is bounded all the same, so that no
    // path the compiler unrolls writes past the three bytes.
    void set(const char* from, size_t count) {
        size = static_cast<unsigned char>(std::min(count, sizeof bytes));
        std::memcpy(bytes, from, size);
    }
};

struct Tables {
    bool ready = false;
    std::vector<Converted> gbkPairs;  // by (lead - 0x81) * kTrails + trail - 0x40
    Converted gbk80;                  // the bytes 0x80 and 0xFF, which begin no pair
    Converted gbkFF;
    std::vector<Converted> unicode;  // by code point below 0x10000
};

size_t pairIndex(unsigned char lead, unsigned char trail) {
    return (lead - kLeadFirst) * kTrails + (trail - kTrailFirst);
}

void appendUtf8(std::string& out, unsigned codePoint) {
    if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | codePoint >> 6);
    } else {
        out += static_cast<char>(0xE0 | codePoint >> 12);
        out += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
    }
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
}

// Splits iconv's output of characters each followed by LF into their forms; false when the
// output does not have the expected shape (the fast path is then not taken).
bool splitForms(const std::string& out, const std::vector<size_t>& unmapped, size_t count,
                const std::function<Converted&(size_t)>& slot) {
    size_t pos = 0;
    size_t nextUnmapped = 0;
    for (size_t i = 0; i < count; ++i) {
        const size_t lf = out.find('\n', pos);
        if (lf == std::string::npos || lf - pos > 3) return false;
        const bool lost = nextUnmapped < unmapped.size() && unmapped[nextUnmapped] == pos;
        if (lost) ++nextUnmapped;
        Converted& form = slot(i);
        if (!lost) form.set(out.data() + pos, lf - pos);
        pos = lf + 1;
    }
    return pos == out.size();
}

bool buildTables(Tables& tables) {
    // ASCII is itself in both; the two bytes that begin no GBK pair stand alone.
    std::string ascii;
    for (int c = 0; c < 0x80; ++c) ascii += static_cast<char>(c);
    std::string out;
    if (!convert("UTF-8", "GBK", ascii, out, false) || out != ascii) return false;
    if (!convert("GBK", "UTF-8", ascii, out, false) || out != ascii) return false;
    for (Converted* single : {&tables.gbk80, &tables.gbkFF}) {
        const char byte = single == &tables.gbk80 ? '\x80' : '\xFF';
        if (!convert("UTF-8", "GBK", std::string(1, byte), out, true) || out.size() > 3) {
            return false;
        }
        if (out != "?") single->set(out.data(), out.size());
    }

    // Every pair of a lead and a trail byte, each followed by LF. A pair iconv cannot read
    // comes out as one "?" (convert's own stand-in for it), which no pair reads as.
    std::string pairs;
    for (unsigned lead = kLeadFirst; lead <= 0xFE; ++lead) {
        for (unsigned trail = kTrailFirst; trail <= 0xFE; ++trail) {
            pairs += static_cast<char>(lead);
            pairs += static_cast<char>(trail == 0x7F ? 0x40 : trail);
            pairs += '\n';
        }
    }
    const size_t pairCount = (0xFF - kLeadFirst) * kTrails;
    tables.gbkPairs.assign(pairCount, Converted());
    if (!convert("UTF-8", "GBK", pairs, out, true)) return false;
    std::vector<size_t> questionMarks;
    for (size_t i = 0; i + 1 < out.size(); ++i) {
        if (out[i] == '?' && out[i + 1] == '\n') questionMarks.push_back(i);
    }
    if (!splitForms(out, questionMarks, pairCount,
                    [&](size_t i) -> Converted& { return tables.gbkPairs[i]; })) {
        return false;
    }
    for (unsigned lead = kLeadFirst; lead <= 0xFE; ++lead) {
        tables.gbkPairs[pairIndex(static_cast<unsigned char>(lead), 0x7F)] = Converted();
    }

    // Every code point from U+0080 below U+10000 but the surrogates, one call each: within one
    // call iconv goes back over what it converted at every character GBK has not.
    tables.unicode.assign(0x10000, Converted());
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    bool whole = true;
    for (unsigned code = 0x80; code < 0x10000 && whole; ++code) {
        if (code >= 0xD800 && code <= 0xDFFF) continue;
        std::string one;
        appendUtf8(one, code);
        char* in = one.data();
        size_t inLeft = one.size();
        char bytes[8];
        char* outPtr = bytes;
        size_t outLeft = sizeof bytes;
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
            // No GBK form (convertMarked's "?"), or an answer the table cannot hold.
            whole = errno == EILSEQ;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            continue;
        }
        const size_t size = sizeof bytes - outLeft;
        if (inLeft != 0 || size == 0 || size > 3) {
            whole = false;
            break;
        }
        Converted& form = tables.unicode[code];
        form.size = static_cast<unsigned char>(size);
        for (size_t k = 0; k < size; ++k) form.bytes[k] = bytes[k];
    }
    iconv_close(cd);
    return whole;
}

const Tables& tables() {
    static const Tables built = [] {
        Tables t;
        t.ready = buildTables(t);
        return t;
    }();
    return built;
}

void appendForm(std::string& out, const Converted& form) { out.append(form.bytes, form.size); }

// The end of the run of ASCII bytes from i, eight bytes at a time where it can.
size_t asciiEnd(const unsigned char* bytes, size_t i, size_t size) {
    while (i + 8 <= size) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        if ((word & 0x8080808080808080ull) != 0) break;
        i += 8;
    }
    while (i < size && bytes[i] < 0x80) ++i;
    return i;
}

// What convert() makes of GBK, through the table: a pair it cannot read is one "?", a byte
// that begins no pair (or a lead byte at the end) another.
std::string utf8FromGbkByTable(std::string_view gbk, const Tables& t) {
    std::string out;
    out.reserve(gbk.size() + gbk.size() / 2);
    preferLargePages(out.data(), out.capacity());
    const auto* bytes = reinterpret_cast<const unsigned char*>(gbk.data());
    const size_t size = gbk.size();
    size_t i = 0;
    while (i < size) {
        const size_t ascii = asciiEnd(bytes, i, size);
        out.append(gbk.data() + i, ascii - i);
        i = ascii;
        if (i >= size) break;
        const unsigned char lead = bytes[i];
        if (isLead(lead) && i + 1 < size && isTrail(bytes[i + 1])) {
            const Converted& form = t.gbkPairs[pairIndex(lead, bytes[i + 1])];
            if (form.size > 0) {
                appendForm(out, form);
            } else {
                out += '?';
            }
            i += 2;
        } else {
            // A lead byte without its trail is one "?"; 0x80 and 0xFF are what iconv makes them.
            const Converted& single = lead == 0x80 ? t.gbk80 : lead == 0xFF ? t.gbkFF : Converted();
            if (single.size > 0) {
                appendForm(out, single);
            } else {
                out += '?';
            }
            ++i;
        }
    }
    return out;
}

// What convertMarked() makes of UTF-8 into GBK, through the table and in the text's own place
// (a GBK form is never longer than the UTF-8 one): the text from `from` on is converted to
// `written` on (at most `from`) until its end or a character the table does not cover (one
// beyond U+FFFF, bytes that are no UTF-8). Returns where it stopped; `written` is then the end
// of what was converted.
size_t gbkInPlaceByTable(std::string& text, size_t from, size_t& written, const Tables& t,
                         std::vector<size_t>& unmapped) {
    char* data = text.data();
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    const size_t size = text.size();
    size_t i = from;
    size_t w = written;
    while (i < size) {
        if (w == i) {
            i = w = asciiEnd(bytes, i, size);
        } else {
            // ASCII moves down over what the conversion saved, eight bytes at a time: the runs
            // between Chinese characters are short, too short for a call to memmove each. A word
            // is read whole before it is written lower down, so nothing unread is overwritten.
            while (i + 8 <= size) {
                std::uint64_t word;
                std::memcpy(&word, bytes + i, 8);
                if ((word & 0x8080808080808080ull) != 0) break;
                std::memcpy(data + w, &word, 8);
                i += 8;
                w += 8;
            }
            while (i < size && bytes[i] < 0x80) data[w++] = data[i++];
        }
        if (i >= size) break;
        const unsigned char lead = bytes[i];
        unsigned code = 0;
        size_t width = 0;
        if (lead >= 0xC2 && lead <= 0xDF && i + 1 < size && (bytes[i + 1] & 0xC0) == 0x80) {
            code = (lead & 0x1Fu) << 6 | (bytes[i + 1] & 0x3Fu);
            width = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF && i + 2 < size && (bytes[i + 1] & 0xC0) == 0x80 &&
                   (bytes[i + 2] & 0xC0) == 0x80) {
            code = (lead & 0x0Fu) << 12 | (bytes[i + 1] & 0x3Fu) << 6 | (bytes[i + 2] & 0x3Fu);
            width = 3;
            if (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF)) break;
        } else {
            break;
        }
        const Converted& form = t.unicode[code];
        if (form.size > width) break;
        i += width;
        if (form.size == 0) {
            unmapped.push_back(w);
            data[w++] = '?';
        } else {
            // Both bytes of a form are written, a one-byte form's second over input already
            // read (the form is never longer than the character it replaces).
            data[w] = form.bytes[0];
            data[w + 1] = form.bytes[1];
            if (form.size > 2) data[w + 2] = form.bytes[2];
            w += form.size;
        }
    }
    written = w;
    return i;
}

// What convertMarked() makes of UTF-8 into GBK; without iconv, the ASCII alone.
std::string gbkByIconv(std::string_view utf8, std::vector<size_t>& unmapped) {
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

}  // namespace

bool systemUsesUtf8() { return localeIsUtf8(); }

std::string utf8FromGbk(std::string_view gbk) {
    if (gbk.size() >= kTableTextSize && tables().ready) return utf8FromGbkByTable(gbk, tables());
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

void gbkFromUtf8MarkedInPlace(std::string& text, size_t from, std::vector<size_t>& unmapped) {
    if (text.size() - from < kTableTextSize || !tables().ready) {
        text = gbkByIconv(std::string_view(text).substr(from), unmapped);
        return;
    }
    size_t written = 0;
    size_t i = from;
    for (;;) {
        i = gbkInPlaceByTable(text, i, written, tables(), unmapped);
        if (i >= text.size()) break;
        // A character the table does not cover: iconv converts the rest of its line, and the
        // table goes on after it. iconv reads UTF-8 character by character and no character,
        // nor a stretch of bytes that are no UTF-8, takes an LF with it, so the line converts as
        // it would inside the whole text. Its form is never longer.
        const size_t lf = text.find('\n', i);
        const size_t end = lf == std::string::npos ? text.size() : lf + 1;
        std::vector<size_t> lineUnmapped;
        const std::string line =
            gbkByIconv(std::string_view(text).substr(i, end - i), lineUnmapped);
        for (size_t at : lineUnmapped) unmapped.push_back(written + at);
        std::memmove(text.data() + written, line.data(), line.size());
        written += line.size();
        i = end;
    }
    text.resize(written);
}

std::string gbkFromUtf8Marked(std::string_view utf8, std::vector<size_t>& unmapped) {
    std::string out;
    if (utf8.size() >= kTableTextSize && tables().ready) {
        out.reserve(utf8.size());
        preferLargePages(out.data(), out.capacity());
        out.assign(utf8);
        gbkFromUtf8MarkedInPlace(out, 0, unmapped);
        return out;
    }
    return gbkByIconv(utf8, unmapped);
}
