// The one main of the doctest programs, on Linux and under Wine alike.
#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN
#include <doctest/doctest.h>
