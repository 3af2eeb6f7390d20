#pragma once

// The console's text functions (trim, strToInt, pad, screenText and the rest) handle text without
// a terminal: they are the text room's, declared here for the screens as they always were.
#include "text/text.h"
