#include "app/FeatureList.h"

#include "about/ui/AboutFeature.h"
#include "alarms/ui/AlarmsFeature.h"
#include "deskclock/ui/ClockFeature.h"
#include "finder/ui/FinderFeatures.h"
#include "importer/ui/ImportFeature.h"
#include "settings/ui/SettingsFeature.h"

namespace app {

feature::FeatureList CreateFeatures(feature::Context& context, const FeatureOptions& options) {
    finder::Features finder = finder::createFeatures(context);
    feature::FeatureList features;
    // One line per feature. Their buttons stand on the band in this order, left to right, and
    // their pages in 选择夹 in this order too: 寻找 (page 0), 添加 (1), 修改 (a window), the
    // clock's 显示时间 (2, no button: reached from 软件设置), 软件设置 (3), 闹钟 (4), 关于 (5).
    features.push_back(std::move(finder.page));
    features.push_back(importer::createFeature(context, options.shopHostSuffix));
    features.push_back(std::move(finder.editor));
    features.push_back(deskclock::createFeature(context));
    features.push_back(settings::createFeature(context));
    features.push_back(alarms::createFeature(context));
    features.push_back(about::createFeature(context));
    return features;
}

}  // namespace app
