// Boost.JSON is used header-only: its compiled part lives in this one file.
#include <boost/json/src.hpp>
