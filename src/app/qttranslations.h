// Qt's own texts (standard buttons, file and colour dialogs) in Chinese, as the rest of the program speaks.
#pragma once

class QCoreApplication;

namespace app {

class QtTranslations
{
public:
    // Installs Qt's Simplified Chinese catalogues on the application, and the few texts they lack; false when none
    // of Qt's could be loaded (the translations package is missing), and Qt's texts then stay English.
    static bool install(QCoreApplication& app);
};

} // namespace app
