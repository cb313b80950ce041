// The console spellings of names now live in spelling.h; this header stays
// only for the fuzz checks, which still include it, until they include
// spelling.h.
#ifndef LOSSLESS_DISPLAY_H_
#define LOSSLESS_DISPLAY_H_

#include "spelling.h"

#endif  // LOSSLESS_DISPLAY_H_
