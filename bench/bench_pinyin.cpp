#include <benchmark/benchmark.h>

#include <QString>
#include <vector>

#include "text/PinyinKey.h"

namespace {

// Product titles as shops write them: about 30 characters, mostly hanzi with a few digits,
// Latin letters and full-width brackets.
std::vector<QString> TypicalNames() {
    return {
        QStringLiteral("2026新款韩版女装宽松显瘦长袖连衣裙秋冬加厚毛呢外套"),
        QStringLiteral("【包邮】正品罗技M330无线静音鼠标办公家用笔记本电脑通用"),
        QStringLiteral("（促销）纯棉T恤男短袖夏季潮牌宽松圆领半袖上衣体恤衫"),
        QStringLiteral("小米充电宝20000毫安大容量超薄便携快充移动电源官方正品"),
        QStringLiteral("不粘锅炒锅家用麦饭石炒菜锅电磁炉燃气灶适用平底锅32cm"),
        QStringLiteral("儿童保温杯带吸管316不锈钢幼儿园小学生水杯防摔便携水壶"),
        QStringLiteral("爱心抱枕靠垫沙发客厅卧室床头靠背大号可拆洗ins风网红款"),
        QStringLiteral("重庆特产火锅底料500g麻辣牛油老火锅调料家用一人份包邮"),
    };
}

void BM_MakePinyinKey(benchmark::State& state) {
    const std::vector<QString> names = TypicalNames();
    size_t i = 0;
    for (auto _ : state) {
        QString key = text::MakePinyinKey(names[i]);
        benchmark::DoNotOptimize(key);
        i = (i + 1) % names.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MakePinyinKey);

// A whole catalogue re-keyed at once, as after an import: the cost per key including the
// allocation of each result.
void BM_MakePinyinKeyCatalogue(benchmark::State& state) {
    const std::vector<QString> typical = TypicalNames();
    std::vector<QString> names;
    for (int n = 0; n < 10000; ++n)
        names.push_back(typical[n % typical.size()] + QString::number(n));
    std::vector<QString> keys(names.size());
    for (auto _ : state) {
        for (size_t n = 0; n < names.size(); ++n) keys[n] = text::MakePinyinKey(names[n]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(names.size()));
}
BENCHMARK(BM_MakePinyinKeyCatalogue);

}  // namespace

BENCHMARK_MAIN();
