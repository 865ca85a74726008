// A GUI program, like the window program on Windows, writing one line to stderr. Arguments:
// "attach" or "alone" (leaving out the call), then the line's text.

#include "app/windows_console.h"

#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    if (std::string(argv[1]) == "attach")
        attach_parent_console();
    std::cerr << "melvoran: " << argv[2] << '\n';
    return 0;
}
