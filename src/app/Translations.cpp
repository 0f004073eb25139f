#include "app/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

namespace app {

bool InstallChineseTranslations(QCoreApplication& app) {
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    for (const QString& dir :
         QStringList{QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)}) {
        auto translator = std::make_unique<QTranslator>();
        // "qt_zh_CN" gathers the catalogues of every Qt module that has one.
        if (translator->load(chinese, QStringLiteral("qt"), QStringLiteral("_"), dir) &&
            QCoreApplication::installTranslator(translator.get())) {
            translator.release()->setParent(&app);
            return true;
        }
    }
    return false;
}

}  // namespace app
