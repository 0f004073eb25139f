#include <QApplication>
#include <QTimer>

#include "app/MainWindow.h"
#include "app/Translations.h"
#include "db/Schema.h"
#include "platform/ProcessSetup.h"
#include "platform/Services.h"
#include "platform/SingleInstance.h"
#include "platform/Termination.h"
#include "platform/ui/MessageBox.h"

int main(int argc, char** argv) {
    platform::prepareProcess();
    QApplication app(argc, argv);
    // Also names the data folder the database lives in (~/.local/share/lanzhou).
    QApplication::setApplicationName(QStringLiteral("lanzhou"));
    // The window goes to the tray when closed; only the exit actions end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    app::InstallChineseTranslations(app);

    platform::SingleInstance instance;
    if (app.arguments().contains(QStringLiteral("--toggle"))) {
        // lanzhou --toggle, from a desktop's own shortcut: the copy that runs shows or hides its
        // window as the hot key does, and this start ends at once, before a window is made.
        // Where no copy runs, this start is the program, shown.
        instance.setRequest(platform::SingleInstance::Request::Toggle);
        if (!instance.acquire()) return 0;
    }
    platform::Services services = platform::Services::system();
    app::MainWindow window(services,
                           {db::databasePath(), QStringLiteral(".taobao.com"), &instance});
    // Starting the program again brings this copy forward, on the search page.
    QObject::connect(&instance, &platform::SingleInstance::activationRequested, &window,
                     &app::MainWindow::BringToFront);
    QObject::connect(&instance, &platform::SingleInstance::toggleRequested, &window,
                     &app::MainWindow::OnHotKey);
    // From the first event loop on (the first-run hint's box, a failure's box), a request to end
    // from the session or the system ends the program cleanly.
    platform::onTerminationRequest([&window] { window.ExitProgram(); });
    if (!window.OnMainWindowCreated()) return 0;
    window.show();
    if (const QString problem = instance.problem(); !problem.isEmpty()) {
        // Told once the window is up; the program goes on without the one-copy guarantee.
        QTimer::singleShot(0, &window, [problem] {
            platform::MessageBox::show(problem, platform::MessageBox::defaultCaption(),
                                       platform::Icon::Warning);
        });
    }
    return app.exec();
}
