#pragma once

#include "search/SnapshotCache.h"

namespace cachefuzz {

// The database every fuzzed file claims to be of, and the seeds are written for.
inline search::CacheOwner owner() { return {QByteArrayLiteral("fuzz"), 0, QByteArrayLiteral("m")}; }

}  // namespace cachefuzz
