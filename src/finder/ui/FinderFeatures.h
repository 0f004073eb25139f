#pragma once

#include <memory>

#include "feature/Feature.h"

namespace finder {

// The 寻找链接 page and the 修改 button's batch-edit window, which share the in-memory copy of
// the catalogue: two features, which the feature list places apart on the band.
struct Features {
    std::unique_ptr<feature::Feature> page;
    std::unique_ptr<feature::Feature> editor;
};
Features createFeatures(feature::Context& context);

}  // namespace finder
