#pragma once

#include <memory>

#include "feature/Feature.h"

namespace alarms {

// The 闹钟 page, the alarm scheduler and the hourly chime.
std::unique_ptr<feature::Feature> createFeature(feature::Context& context);

}  // namespace alarms
