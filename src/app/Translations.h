#pragma once

class QCoreApplication;

namespace app {

// Loads Qt's own Chinese translations, so that the standard buttons of every box (确定, 取消, 是,
// 否), the edit boxes' menus (撤消, 剪切, 复制) and the file dialogs speak the program's language,
// with the few texts Qt's catalogue lacks, and makes Chinese the default locale. Looks beside
// the program first (a copy that carries its own), then where Qt keeps its translations. False
// when none was found: the standard texts then stay in English.
bool InstallChineseTranslations(QCoreApplication& app);

}  // namespace app
