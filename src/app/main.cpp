#include <QApplication>

#include "app/MainWindow.h"
#include "app/Translations.h"
#include "db/Schema.h"
#include "platform/Services.h"
#include "platform/SingleInstance.h"
#include "platform/Termination.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lanzhou"));
    // The window goes to the tray when closed; only the exit actions end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    app::InstallChineseTranslations(app);

    platform::Services services = platform::Services::system();
    platform::SingleInstance instance;
    MainWindow window(services, {db::databasePath(), QStringLiteral(".taobao.com"), &instance});
    if (!window.OnMainWindowCreated()) return 0;
    platform::onTerminationRequest([&window] { window.ExitProgram(); });
    window.show();
    return app.exec();
}
