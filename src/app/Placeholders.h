#pragma once

#include "feature/Feature.h"

namespace app {

// The pages of the desk-side tools as far as they are built: the clock's start-up switch and
// the about page's title.
feature::FeatureList createPlaceholderFeatures(feature::Context& context);

}  // namespace app
