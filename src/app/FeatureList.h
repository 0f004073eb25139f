#pragma once

#include "feature/Feature.h"

namespace app {

// Every feature the main window hosts.
feature::FeatureList CreateFeatures(feature::Context& context);

}  // namespace app
