#pragma once

#include "feature/Feature.h"

namespace finder {

// The 寻找链接 page and the 修改 button's batch-edit window, which share the in-memory copy of
// the catalogue.
feature::FeatureList createFeatures(feature::Context& context);

}  // namespace finder
