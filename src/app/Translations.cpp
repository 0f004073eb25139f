#include "app/Translations.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

namespace app {

namespace {

// What Qt's own Chinese catalogue leaves in English: the kinds the file dialogs name (文件夹 in
// the detail view's 类型 column). Installed after Qt's, so it is asked first and passes every
// other text on.
class MissingQtTexts : public QTranslator {
public:
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        const QLatin1StringView where(context);
        if (where != QLatin1StringView("QAbstractFileIconProvider") &&
            where != QLatin1StringView("QFileIconProvider"))
            return {};
        static const QHash<QLatin1StringView, QString> texts{
            {QLatin1StringView("Folder"), QStringLiteral("文件夹")},
            {QLatin1StringView("File Folder"), QStringLiteral("文件夹")},
            {QLatin1StringView("Drive"), QStringLiteral("驱动器")},
            {QLatin1StringView("Shortcut"), QStringLiteral("快捷方式")},
            {QLatin1StringView("Alias"), QStringLiteral("替身")},
            {QLatin1StringView("Unknown"), QStringLiteral("未知")},
        };
        return texts.value(QLatin1StringView(source));
    }
};

}  // namespace

bool InstallChineseTranslations(QCoreApplication& app) {
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    // The program speaks Chinese whatever the desktop's locale: Qt's own texts that follow the
    // default locale (the kinds of files in a file dialog, the dates of a date box) too.
    QLocale::setDefault(chinese);
    bool found = false;
    for (const QString& dir :
         QStringList{QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)}) {
        auto translator = std::make_unique<QTranslator>();
        // "qt_zh_CN" gathers the catalogues of every Qt module that has one (qtbase's among
        // them: the standard buttons, the file dialog).
        if (translator->load(chinese, QStringLiteral("qt"), QStringLiteral("_"), dir) &&
            QCoreApplication::installTranslator(translator.get())) {
            translator.release()->setParent(&app);
            found = true;
            break;
        }
    }
    if (found) {
        auto missing = std::make_unique<MissingQtTexts>();
        if (QCoreApplication::installTranslator(missing.get())) missing.release()->setParent(&app);
    }
    return found;
}

}  // namespace app
