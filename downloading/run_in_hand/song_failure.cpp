/*
 * Builds the tooltip text in one pass over the failures, in the order given.
 */
#include "downloading/run_in_hand/song_failure.h"

std::string failure_tip(const std::vector<song_failure> &failures, std::size_t max_listed)
{
    std::string tip;
    for (std::size_t i = 0; i < failures.size(); ++i) {
        if (i > 0)
            tip += '\n';
        // Met only when a failure is left over: at 20, twenty failures get no mark, twenty-one put
        // it on the last line.
        if (i == max_listed) {
            tip += "…";
            break;
        }
        tip += failures[i].name + "：" + failures[i].reason;
    }
    return tip;
}
