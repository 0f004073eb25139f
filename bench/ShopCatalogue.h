#pragma once

// Product titles like a real marketplace shop's, for the benchmarks: 15 to 40 characters, a
// brand (Latin or hanzi), the words shops use, a model number, a size, spaces between the parts,
// and about two thirds hanzi; the key is what the shop import stores (PinyinKeyForName); about
// one product in twenty was added by hand and has no key. Written into a database file once, in
// one transaction, through the program's own schema (so the catalogue's triggers run as they
// would for an import).

#include <sqlite3.h>

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <random>

#include "db/Database.h"
#include "db/Schema.h"
#include "text/PinyinKey.h"

namespace shopbench {

inline const char* const kBrands[] = {
    "小米",   "华为",   "Anker",    "绿联",   "公牛",   "SONY",    "飞利浦", "美的",     "苏泊尔",
    "Nike",   "李宁",   "安踏",     "南极人", "罗技",   "TP-LINK", "倍思",   "品胜",     "3M",
    "得力",   "晨光",   "乐扣乐扣", "UGREEN", "Baseus", "OPPO",    "Redmi",  "九阳",     "格力",
    "恒源祥", "北极绒", "回力",     "特步",   "Apple",  "漫步者",  "雷蛇",   "西部数据", "闪迪"};
inline const char* const kPrefixes[] = {"2024新款", "2023秋冬", "夏季",     "春季新品", "官方正品",
                                        "包邮",     "限时特价", "爆款",     "原创设计", "跨境",
                                        "现货速发", "工厂直供", "新品上市", "清仓"};
inline const char* const kStyles[] = {"韩版",     "宽松",   "修身", "复古", "ins风", "简约",
                                      "加厚",     "轻薄",   "百搭", "日系", "欧美",  "国潮",
                                      "网红同款", "高级感", "大码", "无线", "蓝牙",  "便携"};
inline const char* const kMaterials[] = {"纯棉", "真皮",   "不锈钢", "硅胶", "羊毛",
                                         "亚麻", "碳纤维", "实木",   "陶瓷", "钢化玻璃",
                                         "TPU",  "PU皮",   "铝合金", "ABS"};
inline const char* const kProducts[] = {
    "短袖T恤", "连衣裙",   "牛仔裤",   "运动鞋",   "双肩包",   "手机壳",   "蓝牙耳机", "充电宝",
    "数据线",  "保温杯",   "收纳盒",   "台灯",     "机械键盘", "鼠标垫",   "无线网卡", "路由器",
    "电饭煲",  "空气炸锅", "行李箱",   "太阳镜",   "手表",     "沙发垫",   "四件套",   "羽绒服",
    "卫衣",    "帆布鞋",   "发夹",     "项链",     "钢化膜",   "保护套",   "充电器",   "胶带",
    "猫粮",    "狗窝",     "儿童玩具", "移动硬盘", "U盘",      "电动牙刷", "剃须刀",   "音箱"};
inline const char* const kAudiences[] = {"女",     "男",     "学生", "儿童", "情侣",
                                         "中老年", "办公室", "家用", "宿舍", "车载"};
inline const char* const kSizes[] = {"S",    "M",    "L",      "XL",  "XXL",     "3XL",
                                     "36码", "42码", "500ml",  "1L",  "2.5L",    "1.5米",
                                     "2米",  "10寸", "27英寸", "1kg", "5斤",     "64GB",
                                     "128G", "20W",  "65W",    "1TB", "10000mAh"};
inline const char* const kTails[] = {"送礼",     "大容量", "防水", "静音",     "快充",
                                     "加绒",     "显瘦",   "透气", "耐磨",     "正品保证",
                                     "厂家直销", "Pro",    "Max",  "顺丰包邮", "七天无理由"};

template <std::size_t N>
const char* pick(std::mt19937& r, const char* const (&list)[N]) {
    return list[r() % N];
}

// A model number: letters and digits as makers print them (RTX4060, XM-2024, A15, 8848), drawn
// from letters that pinyin initials seldom give so that the no-match query stays one.
inline QString modelNumber(std::mt19937& r) {
    static const char kLetters[] = "ABCDEFGHKLMNPRSTWXY";
    auto letter = [&] { return QChar(kLetters[r() % (sizeof kLetters - 1)]); };
    QString m;
    switch (r() % 4) {
        case 0:
            m = QString(letter()) + letter() + letter() + QString::number(1000 + r() % 9000);
            break;
        case 1:
            m = QString(letter()) + letter() + u'-' + QString::number(100 + r() % 9000);
            break;
        case 2:
            m = QString(letter()) + QString::number(1 + r() % 99);
            break;
        default:
            m = QString::number(100 + r() % 9900);
            break;
    }
    return m;
}

inline QString productName(std::mt19937& r) {
    QString name;
    const auto add = [&name](const char* part) { name += QString::fromUtf8(part); };
    if (r() % 3 != 0) {
        add(pick(r, kBrands));
        name += u' ';
    }
    if (r() % 2) add(pick(r, kPrefixes));
    add(pick(r, kStyles));
    if (r() % 2) add(pick(r, kStyles));
    if (r() % 2) add(pick(r, kMaterials));
    add(pick(r, kProducts));
    if (r() % 2) {
        name += u' ';
        name += modelNumber(r);
    }
    if (r() % 3 == 0) {
        name += u' ';
        add(pick(r, kSizes));
    }
    if (r() % 3 != 0) add(pick(r, kAudiences));
    if (r() % 2) add(pick(r, kMaterials));
    while (name.size() < 15) {
        name += u' ';
        add(pick(r, kTails));
    }
    if (r() % 2 && name.size() < 34) {
        name += u' ';
        add(pick(r, kTails));
    }
    if (name.size() > 40) name.truncate(40);
    return name.trimmed();
}

inline QByteArray productLink(std::mt19937& r, int i) {
    return QByteArrayLiteral("https://item.taobao.com/item.htm?id=") +
           QByteArray::number(600000000000LL + static_cast<qint64>(r() % 100000000) * 1000 +
                              i % 1000);
}

// Writes a new catalogue of `rows` products to `path` (from the template); false on failure.
inline bool writeCatalogue(const QString& path, int rows, unsigned seed = 4242) {
    if (db::createFromTemplate(path) != db::TemplateResult::Created) return false;
    db::Database db;
    if (!db.OpenDatabase(path)) return false;
    db::Transaction tx(db);
    db::Statement stmt =
        db::prepare(db.handle(), "insert into 找链接 (商品名称, 拼音, 商品网址) values (?, ?, ?)");
    if (!stmt) return false;
    std::mt19937 r(seed);
    for (int i = 0; i < rows; ++i) {
        const QString name = productName(r);
        const QByteArray nameUtf8 = name.toUtf8();
        const QByteArray key = r() % 20 ? text::PinyinKeyForName(name).toUtf8() : QByteArray();
        const QByteArray link = productLink(r, i);
        sqlite3_bind_text(stmt.get(), 1, nameUtf8.constData(), int(nameUtf8.size()), SQLITE_STATIC);
        if (key.isNull())
            sqlite3_bind_null(stmt.get(), 2);
        else
            sqlite3_bind_text(stmt.get(), 2, key.constData(), int(key.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt.get(), 3, link.constData(), int(link.size()), SQLITE_STATIC);
        if (sqlite3_step(stmt.get()) != SQLITE_DONE) return false;
        sqlite3_reset(stmt.get());
    }
    stmt.reset();
    return tx.commit();
}

// What the names look like, for the summaries: mean length in characters, the share of hanzi.
struct NameStats {
    double meanChars = 0;
    int minChars = 0;
    int maxChars = 0;
    double hanziShare = 0;
};

// Counts names one at a time into NameStats.
class NameTally {
public:
    void add(const QString& name) {
        ++names_;
        chars_ += name.size();
        min_ = std::min(min_, int(name.size()));
        max_ = std::max(max_, int(name.size()));
        for (const QChar c : name) hanzi_ += c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF;
    }
    NameStats stats() const {
        NameStats s;
        if (names_ == 0) return s;
        s.minChars = min_;
        s.maxChars = max_;
        s.meanChars = double(chars_) / double(names_);
        s.hanziShare = chars_ ? double(hanzi_) / double(chars_) : 0;
        return s;
    }

private:
    long long names_ = 0;
    long long chars_ = 0;
    long long hanzi_ = 0;
    int min_ = 1 << 30;
    int max_ = 0;
};

// The generator's names: the first `samples` it draws.
inline NameStats nameStats(int samples = 20000, unsigned seed = 4242) {
    std::mt19937 r(seed);
    NameTally tally;
    for (int i = 0; i < samples; ++i) {
        tally.add(productName(r));
        r();  // the key's draw
        productLink(r, i);
    }
    return tally.stats();
}

// The names a catalogue file holds, all of them: a catalogue kept between runs
// (LANZHOU_BENCH_DIR) may have been written by another generator, or be a real shop's.
inline NameStats fileNameStats(const QString& path) {
    NameTally tally;
    db::Database db;
    if (!db.OpenDatabase(path)) return tally.stats();
    db::Statement stmt = db::prepare(db.handle(), "select 商品名称 from 找链接");
    while (stmt && sqlite3_step(stmt.get()) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
        tally.add(QString::fromUtf8(text, sqlite3_column_bytes(stmt.get(), 0)));
    }
    return tally.stats();
}

}  // namespace shopbench
