/*
 * Swaps the buffers of std::cout and std::cerr for converting ones while a SystemText lives, so
 * code that prints GBK reaches a UTF-8 system as UTF-8. The constructor decides by scope,
 * terminals and locale whether to do anything, and the destructor undoes it. Two file-wide flags
 * record which scope is active; speakingUtf8, keysAreUtf8 and gbkFromSystem read them.
 */
#include "console/system_text.h"

#include <iostream>
#include <string_view>

#include "platform/encoding.h"
#include "platform/terminal.h"
#include "text/columns.h"
#include "text/gbk.h"

namespace {

bool utf8Spoken = false;
bool menusAtUtf8Terminal = false;

// A stream buffer that writes GBK text on to another one as UTF-8. It passes on whole
// characters only: a lead byte at the end waits for the byte that completes it.
class Utf8Buffer : public std::streambuf {
  public:
    explicit Utf8Buffer(std::streambuf* target) : target_(target) {}
    ~Utf8Buffer() override {
        pass(pending_.size());  // a lead byte left alone is no character: it shows as "?"
        target_->pubsync();
    }

  protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        pending_ += traits_type::to_char_type(c);
        if (pending_.size() >= kChunk) pass(wholeCharacters());
        return c;
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        pending_.append(text, static_cast<size_t>(count));
        if (pending_.size() >= kChunk) pass(wholeCharacters());
        return count;
    }
    int sync() override {
        pass(wholeCharacters());
        return target_->pubsync();
    }

  private:
    static constexpr size_t kChunk = 1 << 16;

    // The length of the longest front of the pending bytes that ends between characters.
    size_t wholeCharacters() const {
        // The walk has to start at the front: a GBK trail byte can have the value of a lead byte,
        // so the last byte alone does not tell. With a single byte, a pair and a lone lead byte
        // pending, i goes 0, 1, 3 and stops, leaving one byte.
        size_t i = 0;
        while (i < pending_.size()) {
            const auto c = static_cast<unsigned char>(pending_[i]);
            const size_t width = isGbkLead(c) ? 2 : 1;
            if (i + width > pending_.size()) break;
            i += width;
        }
        return i;
    }
    void pass(size_t length) {
        if (length == 0) return;
        const std::string utf8 = utf8FromGbk(std::string_view(pending_).substr(0, length));
        target_->sputn(utf8.data(), static_cast<std::streamsize>(utf8.size()));
        pending_.erase(0, length);
    }

    std::streambuf* target_;
    std::string pending_;
};

}  // namespace

SystemText::SystemText(Scope scope) {
    if (scope == menus && (!stdinIsTerminal() || !stdoutIsTerminal())) return;
    if (!systemUsesUtf8()) return;
    if (scope == commands) utf8Spoken = true;
    if (scope == menus) {
        menusAtUtf8Terminal = true;
        setScreenShowsUtf8(true);
    }
    savedOut_ = std::cout.rdbuf();
    out_ = new Utf8Buffer(savedOut_);
    std::cout.rdbuf(out_);
    // Standard error sent elsewhere than a terminal keeps its GBK. err_ then stays null, which
    // tells the destructor to leave std::cerr alone.
    if (scope == menus && !stderrIsTerminal()) return;
    savedErr_ = std::cerr.rdbuf();
    err_ = new Utf8Buffer(savedErr_);
    std::cerr.rdbuf(err_);
}

SystemText::~SystemText() {
    // A null out_ means the constructor installed nothing, so the streams and flags stay
    // untouched.
    if (out_ == nullptr) return;
    std::cout.flush();
    std::cerr.flush();
    // The stream gets its own buffer back before the converter is deleted, or it would point at
    // freed memory.
    std::cout.rdbuf(savedOut_);
    delete out_;
    if (err_ != nullptr) {
        std::cerr.rdbuf(savedErr_);
        delete err_;
    }
    utf8Spoken = false;
    menusAtUtf8Terminal = false;
    setScreenShowsUtf8(false);
}

bool speakingUtf8() { return utf8Spoken; }

bool keysAreUtf8() { return utf8Spoken || menusAtUtf8Terminal; }

std::string gbkFromSystem(const std::string& text) {
    std::string gbk;
    if (utf8Spoken && gbkFromUtf8(text, gbk)) return gbk;
    return text;
}
