/*
 * Passes the program itself to root, which builds the widgets.
 */
#include "downloading/couldmusic.h"

void couldmusic::layout()
{
    root->lay_out(*this);
}
