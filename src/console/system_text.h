#pragma once

#include <streambuf>
#include <string>

// The commands speak the system's encoding. Where the locale's character set is UTF-8, what a
// command writes to standard output and standard error goes out as UTF-8 while one of these
// lives, and what it is given (arguments, typed answers) is read as UTF-8.
// The menus speak the terminal's: only where standard input and standard output are both
// terminals and the locale is UTF-8 do they write UTF-8 (standard error too where it is a
// terminal) and take UTF-8 keys, keeping their GBK form; their table cells are then padded to
// the columns the terminal shows. Pipes and files keep GBK in and out.
// In any other locale and on Windows, everything stays GBK.
class SystemText {
  public:
    enum Scope { commands, menus };
    explicit SystemText(Scope scope = commands);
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

// True while a SystemText of the commands speaks UTF-8.
bool speakingUtf8();

// True while either speaks UTF-8 to a terminal: typed keys come as UTF-8.
bool keysAreUtf8();

// A text the user gave, as GBK: while a SystemText speaks UTF-8, a UTF-8 text that GBK can
// hold is converted; anything else (GBK bytes from an older script, say) is kept as it is.
std::string gbkFromSystem(const std::string& text);
