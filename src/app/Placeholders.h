#pragma once

#include "feature/Feature.h"

namespace app {

// The pages of the desk-side tools as far as they are built: the alarm page's chime switches and
// ring check, the about page's title.
feature::FeatureList createPlaceholderFeatures(feature::Context& context);

}  // namespace app
