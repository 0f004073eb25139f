#pragma once

#include <QString>

#include "feature/Feature.h"

namespace app {

// What some features are made with besides the context, as the program (or a test) gives it.
struct FeatureOptions {
    // The marketplace's shop host suffix, shown behind the shop name on the import page.
    QString shopHostSuffix = QStringLiteral(".taobao.com");
};

// Every feature the main window hosts, in the order of the navigation band and of the pages.
feature::FeatureList CreateFeatures(feature::Context& context, const FeatureOptions& options);

}  // namespace app
