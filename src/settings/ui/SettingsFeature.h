#pragma once

#include <memory>

#include "feature/Feature.h"

namespace settings {

// The 软件设置 page.
std::unique_ptr<feature::Feature> createFeature(feature::Context& context);

}  // namespace settings
