// Join dependencies under --mvd.
#include <gtest/gtest.h>
