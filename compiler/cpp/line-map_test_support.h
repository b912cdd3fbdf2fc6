// Tests' own release of a set of line maps: the ad-hoc index, then the
// arrays and the token pool that the client owns.
#pragma once

#include <cstdlib>

#include "compiler/cpp/line-map.h"

namespace line_map {

inline void release_test_maps(location_maps* set) {
  destroy_location_maps(set);
  std::free(set->token_pool);
  std::free(set->ordinary.maps);
  std::free(set->macro.maps);
  std::free(set->adhoc_entries);
}

}  // namespace line_map
