#include "app/FeatureList.h"

#include "about/ui/AboutFeature.h"
#include "alarms/ui/AlarmsFeature.h"
#include "clock/ui/ClockFeature.h"
#include "finder/ui/FinderFeatures.h"
#include "import/ui/ImportFeature.h"
#include "settings/ui/SettingsFeature.h"

namespace app {

namespace {
void add(feature::FeatureList& to, feature::FeatureList more) {
    for (auto& f : more) to.push_back(std::move(f));
}
void add(feature::FeatureList& to, std::unique_ptr<feature::Feature> one) {
    to.push_back(std::move(one));
}
}  // namespace

feature::FeatureList CreateFeatures(feature::Context& context) {
    feature::FeatureList features;
    // One line per feature folder; its buttons and pages find their own places.
    add(features, finder::createFeatures(context));
    add(features, importer::createFeature(context));
    add(features, settings::createFeature(context));
    add(features, deskclock::createFeature(context));
    add(features, alarms::createFeature(context));
    add(features, about::createFeature(context));
    return features;
}

}  // namespace app
