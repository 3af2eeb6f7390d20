#pragma once

#include <streambuf>
#include <string>

// The commands speak the system's encoding. Where the locale's character set is UTF-8, what a
// command writes to standard output and standard error goes out as UTF-8 while one of these
// lives, and what it is given (arguments, typed answers) is read as UTF-8. In any other locale,
// on Windows and in the menu session, everything stays GBK.
class SystemText {
  public:
    SystemText();
    // Writes what is still held and gives the streams their own buffers back.
    ~SystemText();
    SystemText(const SystemText&) = delete;
    SystemText& operator=(const SystemText&) = delete;

  private:
    std::streambuf* out_ = nullptr;
    std::streambuf* err_ = nullptr;
    std::streambuf* savedOut_ = nullptr;
    std::streambuf* savedErr_ = nullptr;
};

// True while a SystemText speaks UTF-8.
bool speakingUtf8();

// A text the user gave, as GBK: while a SystemText speaks UTF-8, a UTF-8 text that GBK can
// hold is converted; anything else (GBK bytes from an older script, say) is kept as it is.
std::string gbkFromSystem(const std::string& text);
