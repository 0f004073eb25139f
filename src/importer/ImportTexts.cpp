#include "importer/ImportTexts.h"

#include <QStringList>

namespace importer {

namespace {

// A message's first line, then its details as a paragraph of their own.
QString withDetails(const QString& head, const QStringList& details) {
    return details.isEmpty() ? head : head % u"\r\n\r\n" % details.join(u"\r\n");
}

QString storedLine(const ImportSummary& summary) {
    return u"已存入数据库的商品数量：" % QString::number(summary.stored);
}

// SQLite's own words for the failure, as the one thing that tells a helper what went wrong.
QStringList databaseLines(const ImportSummary& summary) {
    if (summary.databaseError.isEmpty()) return {};
    return {u"数据库信息：" % summary.databaseError};
}

QString refusalText(net::FetchFailure failure) {
    switch (failure) {
        case net::FetchFailure::ProxyAuthentication:
            return QStringLiteral("代理服务器要求输入用户名和密码，无法读取网店页面，导入已中止！");
        case net::FetchFailure::RedirectRefused:
            return QStringLiteral("网店页面转向了非网页地址，已拒绝转向，导入已中止！");
        case net::FetchFailure::RedirectLoop:
            return QStringLiteral("网店页面转向次数过多（循环转向），已拒绝转向，导入已中止！");
        case net::FetchFailure::TooLarge:
            return QStringLiteral("网店页面过大（超过32MB），无法读取，导入已中止！");
        case net::FetchFailure::BadAddress:
        case net::FetchFailure::None:
        case net::FetchFailure::NoAnswer:
        case net::FetchFailure::BrokenTransfer:
            break;
    }
    return QStringLiteral("网店网址无法访问，导入已中止！");
}

}  // namespace

QString ClosingText(ImportJob::Outcome outcome, const ImportSummary& summary) {
    using Outcome = ImportJob::Outcome;
    switch (outcome) {
        case Outcome::Imported: {
            // What went in, not what the shop announced.
            QString text = u"成功导入商品数量：" % QString::number(summary.stored);
            if (summary.skipped > 0)
                text += u"\r\n跳过重复链接的商品数量：" % QString::number(summary.skipped);
            return text;
        }
        case Outcome::NoProducts:
            return QStringLiteral("无任何商品，请检查网店网址是否输入正确！");
        case Outcome::Unreadable:
            return withDetails(
                QStringLiteral("网店页面无法读取，导入已中止！"),
                summary.seen > 0 ? QStringList{u"已读取商品数量：" % QString::number(summary.seen)}
                                 : QStringList{});
        case Outcome::NothingRead:
            return QStringLiteral("网店页面无法读取，未导入任何商品！");
        case Outcome::FetchRefused:
            return withDetails(
                refusalText(summary.fetchFailure),
                summary.pagesStarted ? QStringList{storedLine(summary)} : QStringList{});
        case Outcome::ReadFailed:
            return withDetails(QStringLiteral("无法读取数据库，导入已中止，未导入任何商品！"),
                               databaseLines(summary));
        case Outcome::PrepareFailed:
            return withDetails(summary.fresh
                                   ? QStringLiteral("清空数据库失败，导入已中止，未导入任何商品！")
                                   : QStringLiteral("无法写入数据库，导入已中止，未导入任何商品！"),
                               databaseLines(summary));
        case Outcome::BackupFailed:
            return withDetails(
                QStringLiteral("备份数据库失败，数据库没有被清空，导入已中止，未导入任何商品！"),
                summary.backupError.isEmpty() ? QStringList{} : QStringList{summary.backupError});
        case Outcome::StoreFailed:
            return withDetails(summary.databaseFull
                                   ? QStringLiteral("磁盘或数据库已满，无法保存商品，导入已中止！")
                                   : QStringLiteral("无法保存商品，导入已中止！"),
                               QStringList{storedLine(summary)} + databaseLines(summary));
        case Outcome::DatabaseLocked:
            if (summary.pagesStarted)
                return withDetails(
                    QStringLiteral("数据库一直被其他程序占用，无法保存商品，导入已中止！"),
                    {storedLine(summary)});
            return summary.fresh ? QStringLiteral(
                                       "数据库一直被其他程序占用，无法清空数据库，导入已中止，未导"
                                       "入任何商品！")
                                 : QStringLiteral(
                                       "数据库一直被其他程序占用，无法写入数据库，导入已中止，未导"
                                       "入任何商品！");
    }
    return {};
}

QString RetryStatusText(ImportJob::RetryReason reason, int attempt, int httpStatus) {
    switch (reason) {
        case ImportJob::RetryReason::ServerError:
            return QStringLiteral("网店服务器出错（%2），正在重试（第%1次）…")
                .arg(attempt)
                .arg(httpStatus);
        case ImportJob::RetryReason::BrokenTransfer:
            return QStringLiteral("网页传输中断，正在重试（第%1次）…").arg(attempt);
        case ImportJob::RetryReason::EmptyPage:
            return QStringLiteral("网店返回了空白页面，正在重试（第%1次）…").arg(attempt);
        case ImportJob::RetryReason::NoAnswer:
            break;
    }
    if (attempt >= kUnreachableAfter)
        return QStringLiteral("无法连接网店，请检查网络连接或代理设置。正在重试（第%1次），"
                              "点“停止导入”可停止。")
            .arg(attempt);
    return QStringLiteral("网店无应答，正在重试（第%1次）…").arg(attempt);
}

QString StoppedText(int stored) {
    return QStringLiteral("您已停止导入！\r\n\r\n已导入的商品都已保留，本次导入的商品数量：%1")
        .arg(stored);
}

QString LockWaitStatusText(int attempt) {
    return QStringLiteral("数据库正被其他程序使用，正在等待（第%1次）…").arg(attempt);
}

}  // namespace importer
