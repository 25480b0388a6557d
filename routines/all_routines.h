// The whole catalogue: the report's eight, then the routines of a user's
// folder (STRLEN_EXTRA_ROUTINES at configure time) in its manifest's order.
#pragma once

#include <tuple>

#include "routines/catalogue.h"
// Generated at configure time from the user's folder, or empty.
#include "routines/extra_routines.h"

inline constexpr auto kCatalogue = std::tuple_cat(kBuiltInRoutines, kExtraRoutines);
inline constexpr std::size_t kCatalogueSize = std::tuple_size_v<decltype(kCatalogue)>;
