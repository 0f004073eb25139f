#pragma once

#include <memory>

#include "about/ui/AboutPage.h"
#include "feature/Feature.h"

namespace about {

// The 关于 page as a feature of the main window: its button 按钮关于, its page, and the status
// check each time the page is shown.
std::unique_ptr<feature::Feature> createFeature(feature::Context& context);
// The same with other links, a shorter status time-out or a help page of its own (tests).
std::unique_ptr<feature::Feature> createFeature(feature::Context& context, AboutOptions options);

}  // namespace about
