#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

// Keeps items in the run's order whatever order they come in: each has its song's place in the
// run beside it in places, and one that comes goes after those of its place or before.
template <typename item_type>
void insert_in_run_order(std::vector<item_type> &items, std::vector<std::size_t> &places,
                         std::size_t place, item_type item)
{
    const auto at = std::upper_bound(places.begin(), places.end(), place);
    items.insert(items.begin() + (at - places.begin()), std::move(item));
    places.insert(at, place);
}
