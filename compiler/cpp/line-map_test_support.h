// Tests' own release of a set of line maps: the ad-hoc index, then the
// arrays and token-location arrays that the client owns.
#pragma once

#include <cstdlib>

#include "compiler/cpp/line-map.h"

namespace line_map {

inline void release_test_maps(location_maps* set) {
  destroy_location_maps(set);
  for (uint32_t i = 0; i < set->macro.used; ++i)
    if (!set->macro.maps[i].shares_locations) std::free(set->macro.maps[i].token_locations);
  std::free(set->ordinary.maps);
  std::free(set->macro.maps);
  std::free(set->adhoc_entries);
}

}  // namespace line_map
