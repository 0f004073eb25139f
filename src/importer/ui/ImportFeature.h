#pragma once

#include <memory>

#include "feature/Feature.h"

namespace importer {

// The 添加链接 page: importing the shop whose host ends in `shopHostSuffix` (".taobao.com").
std::unique_ptr<feature::Feature> createFeature(feature::Context& context,
                                                const QString& shopHostSuffix);

}  // namespace importer
