// Qt's own texts (standard buttons, file and colour dialogs) in Chinese, as the rest of the program speaks.
#pragma once

class QCoreApplication;

namespace app {

class QtTranslations
{
public:
    // Installs Qt's Simplified Chinese catalogues on the application; false when none could be loaded (the
    // translations package is missing), and Qt's texts then stay English.
    static bool install(QCoreApplication& app);
};

} // namespace app
